// The prop card after a Hartree-Fock SCF against NWChem 7.0.2
// (data/prop_nwchem.txt, tools/make_prop_fixtures.py), and the module's
// symmetry handling, all through whole program runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include <functional>
#include <regex>

#include "framework/depot.h"
#include "framework/fortfmt.h"
#include "framework/pool.h"
#include "framework/slv_targets.h"
#include "jobfiles/control.h"
#include "properties/population/nucprop.h"
#include "properties/population/propmod.h"
#include "properties/population/propsym.h"
#include "tests/support/jobdeck.h"

namespace {

// What one PROPMAIN call left in its arrays (the tensors with the tripled
// off-diagonals of the printout).
struct PropResult {
  int natoms = 0;
  bool open = false;
  std::vector<double> charge, spin, efg;
};
std::vector<PropResult> g_results;
// Runs after each PROPMAIN call, on its live arrays.
std::function<void(xal::PropmainArgs&)> g_probe;

void capture_propmain(xal::PropmainArgs& a) {
  xal::PROPMAIN(a);
  PropResult r;
  r.natoms = a.natoms;
  r.open = !a.closed;
  r.charge.assign(a.charge, a.charge + 2 * a.natoms);
  if (a.spin) r.spin.assign(a.spin, a.spin + 2 * a.natoms);
  r.efg.assign(a.efg, a.efg + 9 * a.natoms);
  g_results.push_back(r);
  if (g_probe) g_probe(a);
}

struct NwCase {
  std::string name, basis;
  int charge = 0, mult = 1;
  double energy = 0;
  std::vector<jobdeck::Atom> atoms;
  std::map<int, double> rho, spin;
  std::map<int, std::vector<double>> efg, eig;
};

const std::vector<NwCase>& nw_cases() {
  static const std::vector<NwCase> cases = [] {
    std::vector<NwCase> v;
    xaltest::for_each_case(
        "properties/population/tests/data/prop_nwchem.txt",
        [&](std::istream& f) -> std::vector<jobdeck::Atom>& {
          v.emplace_back();
          f >> v.back().name >> v.back().basis >> v.back().charge >> v.back().mult;
          return v.back().atoms;
        },
        [&](std::istream& f, const std::string& w) {
          NwCase& c = v.back();
          int a = 0;
          if (w == "energy") {
            f >> c.energy;
          } else if (w == "rho" || w == "spin") {
            f >> a;
            f >> (w == "rho" ? c.rho : c.spin)[a];
          } else if (w == "efg" || w == "eig") {
            f >> a;
            auto& t = (w == "efg" ? c.efg : c.eig)[a];
            t.resize(w == "efg" ? 6 : 3);
            for (double& x : t) f >> x;
          }
        });
    return v;
  }();
  return cases;
}

const NwCase& nw_case(const std::string& name) {
  for (const NwCase& c : nw_cases())
    if (c.name == name) return c;
  ADD_FAILURE() << "no fixture case " << name;
  return nw_cases().front();
}

// Eigenvalues of a symmetric 3x3 matrix (Jacobi), ascending.
std::vector<double> eig3(double a[3][3]) {
  for (int sweep = 0; sweep < 50; ++sweep)
    for (int p = 0; p < 2; ++p)
      for (int q = p + 1; q < 3; ++q) {
        if (std::abs(a[p][q]) < 1e-300) continue;
        const double th = 0.5 * std::atan2(2 * a[p][q], a[q][q] - a[p][p]);
        const double c = std::cos(th), s = std::sin(th);
        for (int k = 0; k < 3; ++k) {
          const double akp = a[k][p], akq = a[k][q];
          a[k][p] = c * akp - s * akq;
          a[k][q] = s * akp + c * akq;
        }
        for (int k = 0; k < 3; ++k) {
          const double apk = a[p][k], aqk = a[q][k];
          a[p][k] = c * apk - s * aqk;
          a[q][k] = s * apk + c * aqk;
        }
      }
  std::vector<double> e = {a[0][0], a[1][1], a[2][2]};
  std::sort(e.begin(), e.end());
  return e;
}

class PropJobs : public drvtest::DriverRun {
 protected:
  // Runs the deck with every PROPMAIN call captured.
  void run_prop(const std::string& deck, int status = 0) {
    xaltest::reset_program_state();
    xal::reset_module_table();
    g_results.clear();
    auto& m = xal::module_table();
    if (property) m.PROPERTY = property;
    auto inner = m.rdprop;
    m.rdprop = [inner](int inp) {
      xal::slv_targets().PROPMAIN = capture_propmain;
      inner(inp);
    };
    const auto t = run(deck);
    g_probe = nullptr;
    property = nullptr;
    ASSERT_EQ(t.status, status) << out();
  }
  void TearDown() override {
    g_probe = nullptr;
    drvtest::DriverRun::TearDown();
  }
  std::function<void(int, double*)> property;  // replaces the module entry for one run
  static std::string geom(const NwCase& c, const std::string& extra = "") {
    std::string g = "geom=xal bohr noor" + extra;
    if (c.charge != 0) g += " char=" + std::to_string(c.charge);
    if (c.mult != 1) g += " mult=" + std::to_string(c.mult);
    return g;
  }
  double control_energy() const {
    const auto v = jobdeck::numbers_after(file("job.control"), "$energy");
    return v.empty() ? std::nan("") : v[0];
  }
};

TEST_F(PropJobs, AgainstNwchem) {
  jobdeck::OneBlasThread one;
  for (const NwCase& c : nw_cases()) {
    SCOPED_TRACE(c.name);
    run_prop(jobdeck::deck(c.atoms, "scf thre=9\nprop spin efg nang=7 nrad=400\nprop efg\n", geom(c),
                           c.basis));
    // The same molecule, basis and wave function first.
    ASSERT_NEAR(control_energy(), c.energy, 1e-7);
    ASSERT_EQ(g_results.size(), 2u);
    const PropResult& fine = g_results[0];
    const PropResult& dflt = g_results[1];
    const int N = int(c.atoms.size());
    ASSERT_EQ(fine.natoms, N);
    EXPECT_EQ(fine.open, c.mult != 1);
    for (int a = 1; a <= N; ++a) {
      const double rho = c.rho.at(a);
      EXPECT_NEAR(fine.charge[a - 1], rho, 2e-6 + 1e-7 * rho) << "atom " << a;
      if (c.mult != 1) {
        EXPECT_NEAR(fine.spin[a - 1], c.spin.at(a), 2e-6 + 1e-7 * std::abs(c.spin.at(a)))
            << "atom " << a;
      }
      const double* T = fine.efg.data() + 9 * (a - 1);
      const double* D = dflt.efg.data() + 9 * (a - 1);
      const int order[6] = {0, 2, 5, 1, 3, 4};  // xx yy zz xy xz yz of the record
      double tmax = 0;
      for (int k = 0; k < 6; ++k) {
        EXPECT_NEAR(T[order[k]], c.efg.at(a)[k], 1e-3) << "atom " << a << " component " << k;
        EXPECT_NEAR(D[order[k]], c.efg.at(a)[k], 1e-2) << "atom " << a << " component " << k;
        tmax = std::max(tmax, std::abs(T[k]));
      }
      EXPECT_LE(std::abs(T[0] + T[2] + T[5]), 1e-10 * tmax) << "atom " << a;
      double M[3][3] = {{T[0], T[1], T[3]}, {T[1], T[2], T[4]}, {T[3], T[4], T[5]}};
      const auto e = eig3(M);
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(e[k], c.eig.at(a)[k], 1e-3) << "atom " << a;
    }
  }
}

}  // namespace

namespace {

// The kernels' inputs of a PROPMAIN call, symmetry switched off.
struct Inputs {
  xal::NucMolecule mol;
  xal::NucBasis bas;
  xal::NucGrid grid;
  explicit Inputs(xal::PropmainArgs& a)
      : mol{a.natoms, a.xyz, a.ian, a.zq},
        bas{a.nbf, a.nshell, a.basdat, a.inx, a.prinorm, a.expmin},
        grid{a.rdist, a.aij, a.xleb, a.wleb, a.rr, a.wr} {}
};

xal::NucOptions options(const xal::PropmainArgs& a) {
  xal::NucOptions o;
  o.nrad = a.nrad;
  o.nang = a.nang;
  o.lmax = a.lmax;
  o.fact = a.fact;
  o.radf = a.radf;
  return o;
}

// Charge densities Q(N, 2) of every atom by the closed-shell kernel without
// symmetry, from the orbitals C (norb x nbf, orbital fastest).
std::vector<double> closed_densities(xal::PropmainArgs& a, const double* C, int norb,
                                     const xal::NucOptions& o) {
  Inputs in(a);
  const int nproj = (o.lmax + 1) * (2 * o.lmax + 1);
  std::vector<double> proj(std::size_t(nproj * norb)), ylm(std::size_t(nproj), 0.0);
  std::vector<int> chars(7 * std::size_t(norb), 1);
  std::vector<double> Q(2 * std::size_t(a.natoms));
  const xal::NucOrbSet occ{norb, C, chars.data(), proj.data()};
  for (int A = 1; A <= a.natoms; ++A)
    xal::NucSPINC(A, in.mol, in.bas, {}, o, in.grid, occ, ylm.data(), a.nscratch, a.scratch,
                  Q.data());
  return Q;
}

void expect_relative(const std::vector<double>& got, const std::vector<double>& want,
                     double rel, const char* what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (std::size_t i = 0; i < got.size(); ++i)
    EXPECT_NEAR(got[i], want[i], rel * std::abs(want[i]) + 1e-300) << what << " " << i;
}

TEST_F(PropJobs, GridSymmetryAndImagesGiveTheValuesWithout) {
  // Water (C2v) and ethylene (D2h): the module's values with grid symmetry
  // and copying equal every atom computed without symmetry; orbitals mixed
  // across symmetry fail the check and give the same density.
  jobdeck::OneBlasThread one;
  for (const char* name : {"water", "ethylene"}) {
    SCOPED_TRACE(name);
    const NwCase& c = nw_case(name);
    bool checked = false;
    g_probe = [&](xal::PropmainArgs& a) {
      const auto o = options(a);
      expect_relative(g_results.back().charge, closed_densities(a, a.ca, a.nalpha, o), 1e-10,
                      "symmetry");
      // The orbitals by columns, the last two mixed.
      const int nbf = a.nbf, na = a.nalpha;
      std::vector<double> C(std::size_t(nbf * na));
      for (int k = 0; k < na; ++k)
        for (int m = 0; m < nbf; ++m) C[std::size_t(m + nbf * k)] = a.ca[k + na * m];
      const int nsym = xal::getivalf("nsym");
      const int* codes = xal::pool_ints(xal::getivalf("nsyo"), 7).data();
      const int* symf = xal::pool_ints(xal::getivalf("SymFunPr"), 7 * xal::PoolWord(nbf)).data();
      std::vector<double> w1(std::size_t(nbf), 0.0), w2(std::size_t(nbf), 0.0);
      std::vector<int> chars(7 * std::size_t(na));
      bool pass = false;
      xal::OrbSymChk(nbf, na, nsym, codes, symf, C.data(), w1.data(), w2.data(), chars.data(),
                     pass);
      EXPECT_TRUE(pass) << "the SCF orbitals have clean symmetry";
      const double s = std::sqrt(0.5);
      for (int m = 0; m < nbf; ++m) {
        double& u = C[std::size_t(m + nbf * (na - 2))];
        double& v = C[std::size_t(m + nbf * (na - 1))];
        const double x = u, y = v;
        u = s * (x + y);
        v = s * (x - y);
      }
      xal::OrbSymChk(nbf, na, nsym, codes, symf, C.data(), w1.data(), w2.data(), chars.data(),
                     pass);
      EXPECT_FALSE(pass);
      std::vector<double> M(std::size_t(nbf * na));
      for (int k = 0; k < na; ++k)
        for (int m = 0; m < nbf; ++m) M[std::size_t(k + na * m)] = C[std::size_t(m + nbf * k)];
      expect_relative(closed_densities(a, M.data(), na, o), g_results.back().charge, 1e-10,
                      "mixed orbitals");
      checked = true;
    };
    run_prop(jobdeck::deck(c.atoms, "scf thre=9\nprop spin nrad=60 nang=5\n", geom(c), c.basis));
    EXPECT_TRUE(checked);
    // The whole job without symmetry: the same values to the SCF's accuracy.
    const std::vector<double> with = g_results.at(0).charge;
    run_prop(jobdeck::deck(c.atoms, "scf thre=9\nprop spin nrad=60 nang=5\n",
                           geom(c, " symm=0"), c.basis));
    expect_relative(g_results.at(0).charge, with, 1e-7, "symm=0");
  }
}

TEST_F(PropJobs, KernelsAgreeAcrossBranchesAndGrids) {
  // Water: the open kernels with identical alpha and beta sets equal the
  // closed ones (no spin); the Rassolov-Chipman value converges in nrad.
  jobdeck::OneBlasThread one;
  const NwCase& c = nw_case("water");
  bool checked = false;
  g_probe = [&](xal::PropmainArgs& a) {
    Inputs in(a);
    const auto o = options(a);
    const int na = a.nalpha, N = a.natoms, nproj = (o.lmax + 1) * (2 * o.lmax + 1);
    std::vector<double> pa(std::size_t(nproj * na)), pb(pa), ylm(std::size_t(nproj), 0.0);
    std::vector<int> chars(7 * std::size_t(na), 1);
    const xal::NucOrbSet sa{na, a.ca, chars.data(), pa.data()}, sb{na, a.ca, chars.data(), pb.data()};
    std::vector<double> Q(2 * std::size_t(N)), S(2 * std::size_t(N), 1.0);
    for (int A = 1; A <= N; ++A)
      xal::NucSPINU(A, in.mol, in.bas, {}, o, in.grid, sa, sb, ylm.data(), a.nscratch, a.scratch,
                    Q.data(), S.data());
    const auto Qc = closed_densities(a, a.ca, na, o);
    for (int i = 0; i < 2 * N; ++i) {
      EXPECT_NEAR(Q[std::size_t(i)], Qc[std::size_t(i)], 1e-12 * std::abs(Qc[std::size_t(i)]));
      EXPECT_NEAR(S[std::size_t(i)], 0.0, 1e-12 * std::abs(Qc[std::size_t(i)]));
    }
    // Field gradients through both branches.
    std::vector<double> Tc(9 * std::size_t(N), 0.0), Tu(Tc);
    std::vector<int> list(std::size_t(N), 0);
    for (int i = 0; i < N; ++i) list[std::size_t(i)] = i + 1;
    for (int A = 1; A <= N; ++A) {
      xal::NucEFGC(A, in.mol, in.bas, N, list.data(), o, 0, in.grid, 1, na, a.ca, na, a.ca,
                   a.nscratch, a.scratch, Tc.data());
      xal::NucEFGC(A, in.mol, in.bas, N, list.data(), o, 0, in.grid, 0, na, a.ca, na, a.ca,
                   a.nscratch, a.scratch, Tu.data());
    }
    for (std::size_t i = 0; i < Tc.size(); ++i) EXPECT_NEAR(Tu[i], Tc[i], 1e-12);
    // Only some nuclei listed: the others keep their nuclear term alone.
    std::vector<double> Tp(9 * std::size_t(N), 0.0);
    for (int A = 1; A <= N; ++A)
      xal::NucEFGC(A, in.mol, in.bas, 1, list.data(), o, 0, in.grid, 1, na, a.ca, 0, nullptr,
                   a.nscratch, a.scratch, Tp.data());
    for (int c0 = 0; c0 < 6; ++c0) EXPECT_NEAR(Tp[std::size_t(c0)], Tc[std::size_t(c0)], 1e-12);
    for (int B = 2; B <= N; ++B) {
      double Tn[6];
      xal::EFGNuc(B, N, a.xyz, a.zq, Tn);
      for (int c0 = 0; c0 < 6; ++c0) EXPECT_EQ(Tp[std::size_t(9 * (B - 1) + c0)], -Tn[c0]);
    }
    // Rassolov-Chipman at 200 and 400 radial points.
    auto o2 = o;
    o2.nang = 7;
    o2.nrad = 200;
    const auto q200 = closed_densities(a, a.ca, na, o2);
    o2.nrad = 400;
    const auto q400 = closed_densities(a, a.ca, na, o2);
    for (int i = N; i < 2 * N; ++i)
      EXPECT_NEAR(q200[std::size_t(i)], q400[std::size_t(i)], 1e-6 * q400[std::size_t(i)]);
    checked = true;
  };
  run_prop(jobdeck::deck(c.atoms, "scf thre=9\nprop nrad=40 nang=4\n", geom(c), c.basis));
  EXPECT_TRUE(checked);
}

}  // namespace
