// The FORCE module on whole jobs run in the process (geometry, basis, SCF,
// forc), against psi4 1.3.2 (data/grad_psi4.txt, tools/make_grad_fixtures.py)
// and against identities.
//  Psi4Terms   energy; the nuclear term = -psi4's nuclear gradient, the
//              cumulative one-electron array "ele-nuc" = -(core Hamiltonian
//              + overlap) gradient and the two-electron array = -(Coulomb +
//              exchange), 2e-7; .grad = -gradient within 1e-6, force sum
//              below 1e-9 per axis, no torque warning; water 6-31G* also
//              with spherical d
//  Roads       the other roads through doubles of the services: COSMO frame
//              (signs, scaling, error flag, timing), a Kohn-Sham run (the
//              exchange-correlation term after the others), the terms not
//              built (FTC) and an MP2 road without the MP2 step's files
//              (refused before the module starts, the
//              earlier .grad byte for byte), the pseudopotential term in
//              .grad,
//              the semi-empirical road, field on a neutral atom, dummy
//              atoms, a second card
//  Invariants  symmetry on and off in one frame, UHF singlet = RHF, forces
//              in a field = differences of the SCF energies; generally
//              contracted shells = the basis segmented at input; the basis
//              description after the card = before it
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>
#include <chrono>
#include <thread>

#include "derivatives/force/frconee.h"
#include "derivatives/force/frcsvc.h"
#include "derivatives/force/force2e.h"
#include "basis/tests/bastest.h"
#include "framework/depot.h"
#include "framework/pool.h"
#include "framework/units.h"
#include "jobfiles/control.h"
#include "framework/slv.h"
#include "framework/slv_targets.h"
#include "molecule/geometry.h"
#include "properties/cosmo/cosmo.h"
#include "derivatives/force/ldcommon.h"
#include "tests/support/driver_run.h"
#include "tests/support/fixture_cases.h"
#include "tests/support/psppot.h"
#include "tests/support/xaltest.h"
#include "derivatives/force/tests/forcejob.h"

namespace {

using namespace frcjob;


struct GradRef {
  std::string molecule, basis, kind, ref;
  std::vector<Atom> atoms;
  int mult = 1;
  double etot = 0.0;
  std::map<std::string, std::vector<double>> terms;  // energy gradients, 3 per atom
};

std::vector<GradRef> load_refs() {
  std::vector<GradRef> out;
  const auto head = [&](std::istream& f) -> std::vector<Atom>& {
    GradRef& r = out.emplace_back();
    f >> r.molecule >> r.basis >> r.kind >> r.ref;
    return r.atoms;
  };
  const auto word = [&](std::istream& f, const std::string& w) {
    GradRef& r = out.back();
    if (w == "mult") {
      f >> r.mult;
    } else if (w == "etot") {
      f >> r.etot;
    } else {
      std::vector<double>& t = r.terms[w];
      t.resize(3 * r.atoms.size());
      for (double& v : t) f >> v;
    }
  };
  xaltest::for_each_case("derivatives/force/tests/data/grad_psi4.txt", head, word);
  return out;
}

const std::vector<GradRef>& refs() {
  static const std::vector<GradRef> r = load_refs();
  return r;
}

const GradRef& ref_of(const std::string& mol, const std::string& basis) {
  for (const GradRef& r : refs())
    if (r.molecule == mol && r.basis == basis && r.kind == "cart") return r;
  static const GradRef none;
  ADD_FAILURE() << "no reference for " << mol << " " << basis;
  return none;
}

std::string deck_of(const GradRef& r, const std::string& geomopts, const std::string& extra_atoms,
                    const std::string& forc, const std::string& scfopts = "") {
  std::ostringstream d;
  d << "titl " << r.molecule << "\n";
  d << "geom=xal bohr noor nocm symm=0" << geomopts;
  if (r.mult != 1) d << " mult=" << r.mult;
  d << "\n" << xaltest::atom_lines(r.atoms, 10);
  d << extra_atoms;
  if (r.kind == "pure")  // 6-31G* of water with spherical d: the O d shell added to 6-31G
    d << "basis basi=6-31g next\nfor       o\nd         0.8\n";
  else
    d << "basis=" << r.basis << "\n";
  d << "scf thre=9" << scfopts << "\n";
  d << forc << "\n";
  d << "stop\n";
  return d.str();
}

std::vector<double> sum_of(const std::vector<double>& a, const std::vector<double>& b) {
  std::vector<double> s(a);
  for (std::size_t i = 0; i < s.size(); ++i) s[i] += b[i];
  return s;
}

// ---------------------------------------------------------------- psi4

TEST_F(ForceJob, Psi4Terms) {
  ASSERT_GE(refs().size(), 8u);
  for (const GradRef& r : refs()) {
    const std::string name = r.molecule + " " + r.basis + " " + r.kind;
    SCOPED_TRACE(name);
    fresh_folder();
    const auto t = run_job(deck_of(r, "", "", "forc"));
    const std::string control = file("job.control");
    EXPECT_NEAR(control_value(control, "$energy"), r.etot, 1e-6);
    // psi4 prints 12 decimals of gradients near 1: the terms agree to 2e-7.
    expect_minus(g_terms["nucrep"], r.terms.at("nuclear"), 2e-7, "nucrep");
    expect_minus(g_terms["ele-nuc"], sum_of(r.terms.at("core"), r.terms.at("overlap")), 2e-7,
                 "ele-nuc");
    ASSERT_EQ(t.status, 0) << out();
    expect_minus(g_terms["Classical integral contribution"],
                 sum_of(r.terms.at("coulomb"), r.terms.at("exchange")), 2e-7, "two-electron");
    const std::vector<double> g = grad_file(dir / "job.grad", r.atoms.size());
    expect_minus(g, r.terms.at("total"), 1e-6, ".grad");
    for (int c = 0; c < 3; ++c) {
      double s = 0.0;
      for (std::size_t i = 0; i < r.atoms.size(); ++i) s += g[3 * i + c];
      EXPECT_LT(std::abs(s), 1e-9) << "axis " << c + 1;
    }
    EXPECT_EQ(out().find("does not vanish"), std::string::npos);
  }
}

// ---------------------------------------------------------------- roads

// The two-electron pass stood in by nothing: the run ends with the
// one-electron and nuclear terms in .grad.
void no_two_electron(xal::Force2eArgs&, int, int) {}


// COSMO doubles: the surface term adds kSurf (an energy gradient), the
// density term kPot (forces).
constexpr double kSurf[9] = {0.1, 0.2, 0.3, -0.4, 0.5, 0.6, 0.3, -0.7, -0.9};
constexpr double kPot[9] = {0.01, -0.02, 0.03, 0.04, 0.05, -0.06, 0.07, 0.08, 0.09};
int g_cosmo_err = 0;
void cosmo_rdata_double(double*, double*, double*, double*, int*, int*, int, int) {}
void reasude_double(int, double*, int*, int& ierr, std::string& msg) {
  ierr = g_cosmo_err;
  msg = ierr ? "COSMO: reasude  cannot open file sude" : "";
}
void cosmo_dsurf_double(int, const double*, int, const double*, const int*, const double*,
                        const double*, int, const double*, const int*, int, double* res,
                        const int*) {
  for (int k = 0; k < 9; ++k) res[k] += kSurf[k];
}
void cosmo_dpot_double(const double*, double* res, const double*, const double*, const int*,
                       const double*, const int*, int, int, int, int, double*) {
  for (int k = 0; k < 9; ++k) res[k] += kPot[k];
  std::this_thread::sleep_for(std::chrono::milliseconds(1300));  // 0.02 min elapsed
}
// What a COSMO SCF leaves for the gradient: c_scf, the data file of 3
// atoms and 4 segments and a seam file of 2 records (files in the job
// folder).
void cosmo_files() {
  xal::setival("c_scf", 1);
  xal::setchval("c_data", "job.cosmo_data");
  xal::setchval("c_sude", "job.cosmo_sude");
  const std::vector<double> r(12, 0.5);
  const std::vector<int> n(4, 1);
  xal::cosmo_store(r.data(), r.data(), r.data(), r.data(), n.data(), n.data(), 3, 4);
  int status = 0;
  std::string msg;
  const std::vector<double> sr(8, 0.25);
  const std::vector<int> si{1, 2, 1, 0, 1, 3, 1, 1};
  xal::writsude(2, sr.data(), si.data(), status, msg);
}
void cosmo_on() {
  xal::setival("cosmo", 1);
  xal::setival("c_nratom", 3);
  xal::setival("c_nps", 4);
  xal::setival("c_nip", 2);
  xal::setival("c_lcavit", 0);
  xal::setrval("c_fepsi", 0.5);
  cosmo_files();
  xal::ForceServices& s = xal::frcsvc();
  s.cosmo_rdata = cosmo_rdata_double;
  s.reasude = reasude_double;
  s.cosmo_dsurf = cosmo_dsurf_double;
  s.cosmo_dpot = cosmo_dpot_double;
  s.cosmo_dcavity = [](int, int, const double*, const int*, int, const double*, const int*,
                       const double*, const double*, int, const double*, const int*, int,
                       const double*, double*, int&, std::string&) {};
}

struct RoadCase {
  const char* name;
  std::function<void()> after_scf;  // run after the real SCF (Force2e is a no-op)
  int status;
  std::vector<std::string> in_out;  // lines the output holds
  bool grad_left;                   // .grad on disk at the end (after a stop, the
                                    // earlier file byte for byte)
  const char* absent = nullptr;     // text the output must not hold
  std::function<void()> check = {};  // more checks after the run
  const char* scf = "";              // options of the SCF card
};

// A pseudopotential on the oxygen of the water fixture (local part and an
// s projector).
void oxygen_potential() {
  ecptest::Centre c;
  c.atom = 1;
  c.L = 1;
  c.blocks = {{{2, 1.9, -3.0}, {1, 0.8, -0.7}}, {{2, 2.5, 6.0}}};
  ecptest::install_potentials({c});
}

TEST_F(ForceJob, Roads) {
  const GradRef& r = ref_of("water", "sto-3g");
  const RoadCase cases[] = {
      {"scf road", [] {}, 0, {"                            RHF              "}, true},
      {"no electrons", [] { set_control("$nalpha", 1, 0); }, 1, {" There Are No Electrons!"}, true},
      {"dft", [] {}, 0,
       {"                          RHF/DFT            ", "Master CPU time for XC part of gradient ="},
       true, nullptr, {}, " dft=b3lyp"},
      {"mp2 without the MP2 step's files", [] { set_control("$wavefunc", 3, 0, "RMP2"); }, 1,
       {"** Error no. 13 in MP2 Gradient module **", " Gradient files NOT written in preceeding MP2 step"},
       true, "Analytical Forces"},
      {"mp2 open shell",
       [] {
         set_control("$wavefunc", 3, 0, "UMP2");
         set_control("$multiplicity", 1, 3);
       },
       1, {"** Error no. 1 in MP2 GRADIENT module **", " Sorry - Open-Shell MP2 gradients currently Unavailable"},
       true, "Analytical Forces"},
      {"pseudopotential", oxygen_potential, 0, {" Pseudopotential contribution"}, true, nullptr,
       [this] {
         // The term reaches .grad: the nuclear and cumulative one-electron
         // tables, the pseudopotential one added to the attraction's.
         const std::vector<double> g = grad_file(dir / "job.grad", 3);
         const std::vector<double>& psp = g_terms["Pseudopotential contribution"];
         std::vector<double> want = sum_of(g_terms["nucrep"], psp);
         for (double& x : want) x = -x;
         expect_minus(g, want, 1e-13, ".grad");
         double term = 0.0;
         for (int k = 0; k < 9; ++k) term = std::max(term, std::abs(psp[k] - g_terms["ele-nuc"][k]));
         EXPECT_GT(term, 1e-3);
       }},
      {"cosmo", cosmo_on, 0, {}, true},
      {"cosmo error",
       [] {
         cosmo_on();
         g_cosmo_err = -1;
       },
       1, {"COSMO: reasude  cannot open file sude", " Error in COSMO Forces"}, true},
      // The refusals, before any file is touched.
      {"cosmo after an SCF without it",
       [] {
         cosmo_on();
         xal::setival("c_scf", 0);
       },
       1,
       {" The COSMO gradient needs a COSMO SCF at this geometry: the last SCF ran without COSMO"},
       true},
      {"cosmo off after a COSMO SCF", [] { xal::setival("c_scf", 1); }, 1,
       {" The gradient without COSMO needs an SCF without COSMO at this geometry: the last SCF ran "
        "with COSMO"},
       true},
      {"cosmo data short",
       [] {
         cosmo_on();
         xal::setival("c_nps", 5);
       },
       1,
       {" The COSMO gradient needs a COSMO SCF at this geometry: the COSMO data file "
        "job.cosmo_data is missing or short"},
       true},
      {"cosmo seam file missing",
       [] {
         cosmo_on();
         fs::remove("job.cosmo_sude");
       },
       1,
       {" The COSMO gradient needs a COSMO SCF at this geometry: the seam file job.cosmo_sude is "
        "missing or short"},
       true},
      {"semi-empirical", [] { set_control("$wavefunc", 3, 0, "Semiemp-AM1"); }, 0,
       {"text after the card"}, true, "Analytical Forces"},
  };
  for (const RoadCase& c : cases) {
    SCOPED_TRACE(c.name);
    fresh_folder();
    g_cosmo_err = 0;
    const std::string earlier = "$gradient\n$end\n";
    std::ofstream(dir / "job.grad") << earlier;  // an earlier run's file
    auto after = c.after_scf;
    const auto t = run_job(deck_of(r, "", "", "forc prin=2\n  thr2=12\ntext after the card", c.scf), [after] {
      xal::slv_targets().Force2e = no_two_electron;
      after();
    });
    EXPECT_EQ(t.status, c.status) << out();
    const std::string o = out();
    for (const std::string& l : c.in_out)
      EXPECT_NE(o.find("\n" + l), std::string::npos) << l;
    if (c.absent) {
      EXPECT_EQ(o.find(c.absent), std::string::npos);
    }
    EXPECT_EQ(fs::exists(dir / "job.grad"), c.grad_left);
    if (c.status != 0) {
      EXPECT_EQ(drvtest::slurp(dir / "job.grad"), earlier);
    }
    if (c.check) c.check();
  }
}

// The COSMO frame: the surface term turned into forces, the density term
// added, the sum scaled by c_fepsi into the one-electron forces; its time
// stays out of the 1e line.
TEST_F(ForceJob, CosmoFrame) {
  const GradRef& r = ref_of("water", "sto-3g");
  g_cosmo_err = 0;
  const auto t = run_job(deck_of(r, "", "", "forc"), [] {
    xal::slv_targets().Force2e = no_two_electron;
    cosmo_on();
  });
  ASSERT_EQ(t.status, 0) << out();
  std::vector<double> surf(9), pot(9), total(9);
  for (int k = 0; k < 9; ++k) {
    surf[k] = -kSurf[k];
    pot[k] = -kSurf[k] + kPot[k];
    total[k] = 0.5 * pot[k];
  }
  auto minus = [](std::vector<double> v) {
    for (double& x : v) x = -x;
    return v;
  };
  expect_minus(g_terms["COSMO surface + nuclear (unscaled)"], minus(surf), 1e-15, "surface");
  expect_minus(g_terms["COSMO  + potential (unscaled)"], minus(pot), 1e-15, "potential");
  expect_minus(g_terms["COSMO total (scaled)"], minus(total), 1e-15, "scaled");
  const std::vector<double> g = grad_file(dir / "job.grad", 3);
  std::vector<double> want(9);
  for (int k = 0; k < 9; ++k) want[k] = g_terms["nucrep"][k] + g_terms["ele-nuc"][k] + total[k];
  expect_minus(g, minus(want), 1e-13, ".grad");
  // The density double sleeps 1.3 s (0.02 min): the COSMO line shows it,
  // the 1e line (whose other terms take milliseconds) does not.
  const std::string o = out();
  auto elapsed = [&o](const std::string& head) {
    const auto p = o.find(head);
    if (p == std::string::npos) return -1.0;
    return std::stod(o.substr(o.find(" Elapsed = ", p) + 11, 8));
  };
  EXPECT_GE(elapsed("Master CPU time for COSMO      gradient ="), 0.02);
  const double e1 = elapsed("Master CPU time for 1e part of gradient =");
  EXPECT_GE(e1, 0.0);
  EXPECT_LT(e1, 0.02);
}

// Dummy centres stay out of .grad; a second card in the job gives the same
// forces, the field print only once, and leaves the pool as it found it.
TEST_F(ForceJob, DummyAtomsAndSecondCard) {
  const GradRef& r = ref_of("water", "sto-3g");
  std::string deck = deck_of(r, "", "x 0.0 0.0 3.0\n", "forc\nforc");
  int calls = 0;
  std::vector<int> before, after;
  const auto t = run_job(deck, [&] {
    xal::slv_targets().Force2e = no_two_electron;
    auto& m = xal::module_table();
    auto frc = m.FrcDrive;
    m.FrcDrive = [frc, &calls, &before, &after] {
      ++calls;
      before.push_back(xaltest::pool_requests());
      frc();
      after.push_back(xaltest::pool_requests());
    };
  });
  ASSERT_EQ(t.status, 0) << out();
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(before, after);
  const std::vector<double> g = grad_file(dir / "job.grad", 3);
  ASSERT_EQ(g_terms["nucrep"].size(), 12u);  // the dummy centre has its entries
  std::vector<double> want(9);
  for (int k = 0; k < 9; ++k) want[k] = -(g_terms["nucrep"][k] + g_terms["ele-nuc"][k]);
  expect_minus(g, want, 1e-13, ".grad");
}

// A neutral atom in a uniform field: the nucleus gains Z E, the electrons
// -N E; nothing is left. Two cards: the field is printed once.
TEST_F(ForceJob, NeutralAtomInAFieldFeelsNoForce) {
  GradRef neon;
  neon.molecule = "neon";
  neon.basis = "6-31g*";
  neon.atoms = {{"Ne", 0.3, -0.2, 0.1}};
  const auto t = run_job(deck_of(neon, "", "", "forc\nforc"), [] {
    xal::slv_targets().Force2e = no_two_electron;
    xal::extfield[0] = 1.1;
    xal::extfield[2] = 0.01;
    xal::extfield[3] = -0.02;
    xal::extfield[4] = 0.03;
  });
  ASSERT_EQ(t.status, 0) << out();
  for (double f : grad_file(dir / "job.grad", 1)) EXPECT_NEAR(f, 0.0, 1e-10);
  // Printed by the first card of the job only.
  const std::string field_lines =
      "               external electric field is                 \n"
      "            fx=0.0100   fy=-.0200   fz=0.0300             \n";
  const std::string o = out();
  const auto first = o.find(field_lines);
  EXPECT_NE(first, std::string::npos);
  EXPECT_EQ(o.find(field_lines, first + 1), std::string::npos);
}

// ---------------------------------------------------------------- invariants

// With the molecule's symmetry (and orientation) and without it, in the
// frame the symmetric run ended in: the same forces.
TEST_F(ForceInvariants, SymmetryOnAndOff) {
  const std::vector<Atom> ethylene = {{"C", 0, 0, 1.2652}, {"C", 0, 0, -1.2652},
                                      {"H", 0, 1.7434, 2.3309}, {"H", 0, -1.7434, 2.3309},
                                      {"H", 0, 1.7434, -2.3309}, {"H", 0, -1.7434, -2.3309}};
  const struct {
    const char* name;
    std::vector<Atom> atoms;
    const char* basis;
  } cases[] = {
      {"water", ref_of("water", "6-31g*").atoms, "6-31g*"},
      {"methane", ref_of("methane", "sto-3g").atoms, "sto-3g"},
      {"ethylene", ethylene, "sto-3g"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const JobResult sym = job(deck_for(c.atoms, "", c.basis, "", "scf thre=10", "forc thr2=12"));
    EXPECT_NE(out().find("point group"), std::string::npos);
    const JobResult off = job(deck_for(sym.coord, " noor nocm symm=0", c.basis, "", "scf thre=10", "forc thr2=12"));
    expect_equal(sym.grad, off.grad, 1e-8, "symmetry on/off");
  }
}

// The UHF singlet of water (alpha = beta) gives the RHF forces.
TEST_F(ForceInvariants, UhfSingletIsRhf) {
  const std::vector<Atom>& w = ref_of("water", "6-31g*").atoms;
  const JobResult rhf = job(deck_for(w, " noor nocm symm=0", "6-31g*", "", "scf thre=10", "forc thr2=12"));
  const JobResult uhf =
      job(deck_for(w, " noor nocm symm=0", "6-31g*", "guess=huckel uhfs\n", "scf thre=10", "forc thr2=12"));
  EXPECT_NE(out().find("UHF              "), std::string::npos);
  EXPECT_NEAR(uhf.energy, rhf.energy, 1e-9);
  expect_equal(uhf.grad, rhf.grad, 1e-8, "UHF singlet");
}

// Water in a uniform field of about 1e-3 au: the forces are -dE/dR of the
// SCF energies in the same field (central differences, h = 1e-3 bohr).
TEST_F(ForceInvariants, FieldForcesAreEnergyDifferences) {
  const std::vector<Atom> w = ref_of("water", "sto-3g").atoms;
  const std::string opts = " noor nocm symm=0 fiel=(0.0007,-0.0005,0.0005)";
  const JobResult at = job(deck_for(w, opts, "sto-3g", "", "scf thre=10", "forc thr2=12"));
  ASSERT_EQ(at.grad.size(), 9u);
  constexpr double h = 1e-3;
  for (int k = 0; k < 9; ++k) {
    double e[2];
    for (int s = 0; s < 2; ++s) {
      std::vector<Atom> m = w;
      double* x = &m[std::size_t(k / 3)].x + k % 3;
      *x += s == 0 ? h : -h;
      e[s] = job(deck_for(m, opts, "sto-3g", "", "scf thre=10", "stop"), false).energy;
    }
    EXPECT_NEAR(at.grad[std::size_t(k)], -(e[0] - e[1]) / (2 * h), 2e-6) << "coordinate " << k + 1;
  }
}

using bastest::bline;

// Water bases of the deck's "next" lines: O and H s shells of two
// contractions, spherical d on O; `gc_p` gives the O p shell two
// contractions too, `sp` replaces it by a one-primitive sp shell.
std::string water_basis(bool gc_p, bool sp, bool segm) {
  std::string b = std::string("basis") + (segm ? " segm" : "") + " next\n";
  b += "for       o\n";
  b += bline("s", {"130.70932", "0.154329", "-0.01"}) + bline("", {"23.808861", "0.535328", "-0.10"}) +
       bline("", {"6.4436083", "0.444635", "-0.12"}) + bline("", {"0.5", "0.01", "1.0"});
  if (sp)
    b += bline("l", {"0.35", "1.0", "1.0"});
  else if (gc_p)
    b += bline("p", {"5.0331513", "0.155916", "0.0"}) + bline("", {"1.1695961", "0.607684", "0.2"}) +
         bline("", {"0.3803890", "0.391957", "1.0"});
  else
    b += bline("p", {"5.0331513", "0.155916"}) + bline("", {"1.1695961", "0.607684"}) +
         bline("", {"0.3803890", "0.391957"});
  b += bline("d", {"0.8"});
  b += "for       h\n";
  b += bline("s", {"3.4252509", "0.154329", "0.0"}) + bline("", {"0.6239137", "0.535328", "0.3"}) +
       bline("", {"0.1688554", "0.444635", "1.0"});
  return b;
}

std::string water_deck(const std::string& basis, const std::string& cards) {
  const std::vector<Atom>& w = ref_of("water", "6-31g*").atoms;
  std::ostringstream d;
  d << "titl water\ngeom=xal bohr noor nocm symm=0\n" << xaltest::atom_lines(w);
  d << basis << cards << "stop\n";
  return d.str();
}

bool has_line(const std::string& out, const std::string& line) {
  return out.find("\n" + line + "\n") != std::string::npos;
}

// Generally contracted s (and p) shells beside spherical d: the forces of
// the basis as it is equal those of the basis segmented at input. The card
// segments shells of two s contractions itself and says so.
TEST_F(ForceInvariants, GeneralContractionsEqualTheSegmentedBasis) {
  const std::string forc_lines[] = {"   General Contracted shells have been segmented for forces",
                                    "   because there were only s-doubly gen.contracted orbitals"};
  const std::string cards = "scf thre=10\nforc thr2=12\n";
  for (const bool gc_p : {false, true}) {
    SCOPED_TRACE(gc_p ? "s and p of two contractions" : "s of two contractions");
    const JobResult gc = job(water_deck(water_basis(gc_p, false, false), cards));
    const std::string o = out();
    for (const std::string& l : forc_lines) EXPECT_EQ(has_line(o, l), !gc_p) << l;
    EXPECT_FALSE(has_line(o, "    General Contracted shells have been segmented"));
    const JobResult seg = job(water_deck(water_basis(gc_p, false, true), cards));
    const std::string os = out();
    EXPECT_TRUE(has_line(os, "    General Contracted shells have been segmented"));
    for (const std::string& l : forc_lines) EXPECT_FALSE(has_line(os, l)) << l;
    EXPECT_NEAR(gc.energy, seg.energy, 1e-9);
    expect_equal(gc.grad, seg.grad, 1e-8, "segmented at input");
  }
}

// The basis description in the store and its tables in the pool.
struct BasisState {
  std::map<std::string, int> keys;
  std::vector<int> shells;
  std::vector<double> prims;
  bool operator==(const BasisState&) const = default;
};
BasisState basis_state() {
  BasisState s;
  for (const char* k : {"ncs", "ncf", "nsh", "ibas", "ictr", "SymFunPr", "SymShPr"})
    s.keys[k] = xal::getivalf(k);
  const auto t = xal::pool_ints(s.keys["ictr"], 12 * xal::PoolWord(s.keys["ncs"]));
  s.shells.assign(t.begin(), t.end());
  const double* b = xal::bl(s.keys["ibas"]);
  s.prims.assign(b, b + 13 * std::size_t(s.keys["nsh"]));
  return s;
}

// Merges the input's split of the basis's one sp shell back into an sp
// shell: its s part is the last s shell and its p part the only p shell, so
// the function order does not change.
void merge_sp_shell() {
  const int ncs = xal::getivalf("ncs"), nsh = xal::getivalf("nsh");
  const auto old = xal::pool_ints(xal::getivalf("ictr"), 12 * xal::PoolWord(ncs));
  const double* ob = xal::bl(xal::getivalf("ibas"));
  int ls = -1, lp = -1;  // 0-based shells
  for (int s = 0; s < ncs; ++s) {
    if (old[12 * s + 11] == 1 && old[12 * s + 4] - old[12 * s] == 1) ls = s;
    if (old[12 * s + 11] == 2) lp = s;
  }
  ASSERT_GE(ls, 0);
  ASSERT_EQ(lp, ls + 1);
  const int rec = old[12 * lp];  // the p part's primitive record
  int ibas = 0, ictr = 0;
  xal::getmem(13 * (nsh - 1), ibas);
  xal::getmem4(12 * (ncs - 1), ictr);
  double* b = xal::bl(ibas);
  for (int p = 0, q = 0; p < nsh; ++p)
    if (p != rec) std::copy(ob + 13 * p, ob + 13 * p + 13, b + 13 * q++);
  double* srec = b + 13 * (old[12 * ls] - (old[12 * ls] > rec));
  srec[2] = ob[13 * rec + 1];
  const auto t = xal::pool_ints(ictr, 12 * xal::PoolWord(ncs - 1));
  for (int s = 0, k = 0; s < ncs; ++s) {
    if (s == lp) continue;
    int* r = &t[12 * std::size_t(k++)];
    std::copy(&old[12 * std::size_t(s)], &old[12 * std::size_t(s)] + 12, r);
    if (r[0] > rec) --r[0];
    if (r[4] > rec) --r[4];
    if (s == ls) {
      r[2] = 4;
      r[9] = r[10] + 4;
      r[11] = 3;
    }
  }
  xal::setival("ncs", ncs - 1);
  xal::setival("nsh", nsh - 1);
  xal::setival("ibas", ibas);
  xal::setival("ictr", ictr);
  xal::ldcommon_basis(ncs - 1, ibas, nsh - 1);
}

// After the card the store and the basis tables are as before it: a second
// SCF and card repeat the energy and .grad. With sp shells beside general
// contractions the card splits both and must undo the later split first.
TEST_F(ForceInvariants, BasisDescriptionRestoredAfterTheCard) {
  struct Run {
    std::vector<BasisState> before, after;
    std::vector<double> energy;
    std::vector<std::vector<double>> grad;
  };
  auto run_deck = [this](const std::string& deck, bool merge, Run& r) {
    fresh_folder();
    const auto t = run_job(deck, [&r, this, merge] {
      r.energy.push_back(control_value(file("job.control"), "$energy"));
      if (merge) merge_sp_shell();
      if (r.energy.size() > 1) return;  // the card is wrapped once
      auto& m = xal::module_table();
      auto frc = m.FrcDrive;
      m.FrcDrive = [frc, &r, this] {
        r.before.push_back(basis_state());
        frc();
        r.after.push_back(basis_state());
        r.grad.push_back(grad_file(dir / "job.grad", 3));
      };
    });
    EXPECT_EQ(t.status, 0) << out();
  };
  const std::string once = "scf thre=10\nforc thr2=12\n";

  // Both kinds at input (which splits the sp shells): twice in one deck.
  Run twice;
  run_deck(water_deck(water_basis(false, true, false), once + once), false, twice);
  EXPECT_NE(out().find("both: L-shells and General Contracted shells"), std::string::npos);
  ASSERT_EQ(twice.grad.size(), 2u);
  EXPECT_EQ(twice.before, twice.after);
  EXPECT_NEAR(twice.energy[1], twice.energy[0], 1e-10);
  expect_equal(twice.grad[1], twice.grad[0], 1e-10, "second card");

  // Both kinds at the card: the same forces, the sp shell restored.
  Run merged;
  run_deck(water_deck(water_basis(false, true, false), once), true, merged);
  ASSERT_EQ(merged.grad.size(), 1u);
  EXPECT_EQ(merged.before[0].keys["ncs"] + 1, twice.before[0].keys["ncs"]);
  EXPECT_EQ(merged.before[0].keys, merged.after[0].keys);
  EXPECT_TRUE(merged.before[0] == merged.after[0]);
  expect_equal(merged.grad[0], twice.grad[0], 1e-8, "one sp shell");
}

}  // namespace
