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
#include "jobfiles/mosfile.h"
#include "properties/population/nucorb.h"
#include "properties/population/nucprop.h"
#include "properties/population/propmod.h"
#include "properties/population/propsym.h"
#include "tests/support/jobdeck.h"

namespace {

// What one PROPMAIN call left in its arrays (the tensors with the tripled
// off-diagonals of the printout).
struct PropResult {
  // charge and spin hold 2 * natoms values: first the delta function value of each atom, then the
  // Rassolov-Chipman values in the same order. efg has 9 places per atom, the first six being xx,
  // xy, yy, xz, yz, zz. spin stays empty when the call has no spin array.
  int natoms = 0;
  bool open = false;
  std::vector<double> charge, spin, efg;
};
// One entry per PROPMAIN call, in the order of the prop cards. run_prop empties the list at its
// start, so results needed after a second run must be copied first.
std::vector<PropResult> g_results;
// Runs after each PROPMAIN call, on its live arrays.
std::function<void(xal::PropmainArgs&)> g_probe;

// Takes the place of PROPMAIN and runs the real one first. The copy is stored before the probe is
// called, so a probe can compare against g_results.back() while the call's arrays are still live.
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

// The maps are keyed by the atom number counted from 1, as in the data file. efg holds xx, yy, zz,
// xy, xz, yz, which is not the order of the program's tensor.
struct NwCase {
  std::string name, basis;
  int charge = 0, mult = 1;
  double energy = 0;
  std::vector<jobdeck::Atom> atoms;
  std::map<int, double> rho, spin;
  std::map<int, std::vector<double>> efg, eig;
};

// The file is read once, at the first call, and the list then stays put, so references to its
// cases remain valid for the rest of the program.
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
            // The atom number has to be read first because it picks the map entry that takes the
            // value.
            f >> a;
            f >> (w == "rho" ? c.rho : c.spin)[a];
          } else if (w == "efg" || w == "eig") {
            f >> a;
            auto& t = (w == "efg" ? c.efg : c.eig)[a];
            // Six tensor components or three eigenvalues; the loop then reads as many numbers as
            // the vector has places.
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
  // The failure is recorded, and a real case is returned so that the caller's reference stays
  // valid and the test can run on to its end.
  ADD_FAILURE() << "no fixture case " << name;
  return nw_cases().front();
}

// Eigenvalues of a symmetric 3x3 matrix (Jacobi), ascending.
std::vector<double> eig3(double a[3][3]) {
  // The matrix is changed in place, so the caller's copy is lost. Each rotation removes one
  // off-diagonal pair but may bring back another, hence repeated sweeps; once all are negligible
  // the remaining sweeps do nothing.
  for (int sweep = 0; sweep < 50; ++sweep)
    for (int p = 0; p < 2; ++p)
      for (int q = p + 1; q < 3; ++q) {
        if (std::abs(a[p][q]) < 1e-300) continue;
        // The angle solves tan(2 th) = 2 a_pq / (a_qq - a_pp). With equal diagonal elements and a
        // positive a_pq, atan2 gives 90 degrees and th is 45, with no division by zero.
        const double th = 0.5 * std::atan2(2 * a[p][q], a[q][q] - a[p][p]);
        const double c = std::cos(th), s = std::sin(th);
        // Columns first, then rows on the result, together J^T a J. Both old values are saved
        // because each new one needs the two of them.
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
    // State and module table are reset before the hooks go in, since a reset afterwards would
    // remove them.
    xaltest::reset_program_state();
    xal::reset_module_table();
    g_results.clear();
    auto& m = xal::module_table();
    if (property) m.PROPERTY = property;
    auto inner = m.rdprop;
    // PROPMAIN is replaced when the prop card is read, which is after the program has started and
    // before the module behind the card can call it.
    m.rdprop = [inner](int inp) {
      xal::slv_targets().PROPMAIN = capture_propmain;
      inner(inp);
    };
    const auto t = run(deck);
    // Both hooks serve one run. They are cleared before the ASSERT, which may leave the function,
    // because a probe often holds references to local variables of its test.
    g_probe = nullptr;
    property = nullptr;
    ASSERT_EQ(t.status, status) << out();
  }
  void TearDown() override {
    g_probe = nullptr;
    drvtest::DriverRun::TearDown();
  }
  std::function<void(int, double*)> property;  // replaces the module entry for one run
  // extra follows "noor" directly and must begin with a blank. Charge and multiplicity are left
  // out at their defaults 0 and 1.
  static std::string geom(const NwCase& c, const std::string& extra = "") {
    std::string g = "geom=xal bohr noor" + extra;
    if (c.charge != 0) g += " char=" + std::to_string(c.charge);
    if (c.mult != 1) g += " mult=" + std::to_string(c.mult);
    return g;
  }
  // A missing energy gives NaN, which fails any EXPECT_NEAR, instead of a number that might be
  // taken for a result.
  double control_energy() const {
    const auto v = jobdeck::numbers_after(file("job.control"), "$energy");
    return v.empty() ? std::nan("") : v[0];
  }
};

TEST_F(PropJobs, AgainstNwchem) {
  jobdeck::OneBlasThread one;
  for (const NwCase& c : nw_cases()) {
    SCOPED_TRACE(c.name);
    // Two prop cards after one SCF give two PROPMAIN calls on the same orbitals: a fine grid
    // first, then the default grid for the field gradients alone.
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
      // An absolute part for small densities and a relative part for heavy nuclei: at a density of
      // 100 the limit is 2e-6 + 1e-5 = 1.2e-5.
      EXPECT_NEAR(fine.charge[a - 1], rho, 2e-6 + 1e-7 * rho) << "atom " << a;
      if (c.mult != 1) {
        EXPECT_NEAR(fine.spin[a - 1], c.spin.at(a), 2e-6 + 1e-7 * std::abs(c.spin.at(a)))
            << "atom " << a;
      }
      const double* T = fine.efg.data() + 9 * (a - 1);
      const double* D = dflt.efg.data() + 9 * (a - 1);
      // Maps the record's order to the program's: k = 1 is yy, which the program keeps at place 2,
      // and k = 2 is zz at place 5.
      const int order[6] = {0, 2, 5, 1, 3, 4};  // xx yy zz xy xz yz of the record
      double tmax = 0;
      for (int k = 0; k < 6; ++k) {
        EXPECT_NEAR(T[order[k]], c.efg.at(a)[k], 1e-3) << "atom " << a << " component " << k;
        // The default grid is held to a limit ten times wider than the fine one.
        EXPECT_NEAR(D[order[k]], c.efg.at(a)[k], 1e-2) << "atom " << a << " component " << k;
        tmax = std::max(tmax, std::abs(T[k]));
      }
      // The tensor must be traceless. The bound scales with its largest component, since the
      // diagonal parts may be large and cancel.
      EXPECT_LE(std::abs(T[0] + T[2] + T[5]), 1e-10 * tmax) << "atom " << a;
      // Unpacks the six stored values, the lower triangle by rows, into a full matrix because eig3
      // works on both triangles.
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
  // The members are set up from the arrays of the running call, so an Inputs object belongs inside
  // a probe and must not be kept after it returns.
  xal::NucMolecule mol;
  xal::NucBasis bas;
  xal::NucGrid grid;
  explicit Inputs(xal::PropmainArgs& a)
      : mol{a.natoms, a.xyz, a.ian, a.zq},
        bas{a.nbf, a.nshell, a.basdat, a.inx, a.prinorm, a.expmin},
        grid{a.rdist, a.aij, a.xleb, a.wleb, a.rr, a.wr} {}
};

// Production orbitals with a count of the points asked for.
class CountingOrbitals : public xal::NucOrbitals {
 public:
  // Holds a reference to the wrapped object, which must outlive the counter. All requests are
  // passed on unchanged, so counting does not alter the numbers.
  explicit CountingOrbitals(xal::NucOrbitals& inner) : inner_(inner) {}
  void at_point(const double* p, Need need) override {
    // Points asked for without gradients are passed on but not counted.
    if (need == Need::Gradients) ++calls;
    inner_.at_point(p, need);
  }
  double values(int s, double* psi) override { return inner_.values(s, psi); }
  void gradients(int s, double* g) override { inner_.gradients(s, g); }
  int calls = 0;

 private:
  xal::NucOrbitals& inner_;
};

// Copies the grid settings the card chose, so that a direct kernel call is comparable with what
// the module computed. Other fields keep the defaults of NucOptions.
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
  // The projection arrays have (lmax + 1)(2 lmax + 1) places, per orbital in proj: 5 * 9 = 45 for
  // lmax = 4. The empty braces passed to the kernel stand for no symmetry, and the characters are
  // then plain ones.
  Inputs in(a);
  const int nproj = (o.lmax + 1) * (2 * o.lmax + 1);
  std::vector<double> proj(std::size_t(nproj * norb)), ylm(std::size_t(nproj), 0.0);
  std::vector<int> chars(7 * std::size_t(norb), 1);
  std::vector<double> Q(2 * std::size_t(a.natoms));
  const xal::NucOrbSet occ{norb, C, chars.data(), proj.data()};
  // Atoms count from 1. Each call adds the two values of its atom to Q, so the loop has to cover
  // all atoms before Q is complete.
  for (int A = 1; A <= a.natoms; ++A)
    xal::NucSPINC(A, in.mol, in.bas, {}, o, in.grid, occ, ylm.data(), a.nscratch, a.scratch,
                  Q.data());
  return Q;
}

// The limit is relative to the expected value, so a small density is checked as strictly as a
// large one. An expected 0 leaves practically no room.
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
    // The checks sit in a callback, and a callback that never ran would let the test pass; the
    // flag is tested after the run.
    bool checked = false;
    g_probe = [&](xal::PropmainArgs& a) {
      const auto o = options(a);
      expect_relative(g_results.back().charge, closed_densities(a, a.ca, a.nalpha, o), 1e-10,
                      "symmetry");
      // The first atom lies in every mirror plane: its grid is folded, the
      // points kept carry the weights of those dropped.
      {
        Inputs in(a);
        const int nproj = (o.lmax + 1) * (2 * o.lmax + 1);
        std::vector<double> proj(std::size_t(nproj * a.nalpha), 0.0), ylm(std::size_t(nproj), 0.0);
        const xal::NucOrbSet occ{a.nalpha, a.ca, a.chara, proj.data()};
        // The group is taken from the program's own depot and pool, where the run left it: seven
        // operation codes and the table of atom images, natoms x nsym.
        const int nsym = xal::getivalf("nsym");
        const xal::NucSymmetry sym{nsym, xal::getivalf("ngener"),
                                   xal::pool_ints(xal::getivalf("nsyo"), 7).data(),
                                   xal::pool_ints(xal::getivalf("SymNuPr1"),
                                                  xal::PoolWord(a.natoms) * nsym).data()};
        std::vector<double> work(std::size_t(a.nscratch), 0.0);
        xal::NucBasisOrbitals basis(in.mol, in.bas, -std::log(1e-12), 0.1e-6, a.ca, a.nalpha,
                                    nullptr, 0, work.data());
        CountingOrbitals counted(basis);
        int calls[2] = {0, 0};
        // Room for two values each of up to 8 atoms; ethylene, the larger molecule here, needs 12
        // of the 16 places.
        double Q[2][2 * 8];
        for (int s = 0; s < 2; ++s) {
          // The first pass uses the symmetry, the second an empty one. The counter is set to zero
          // in between, so the two counts are separate.
          xal::NucSPINC(1, in.mol, in.bas, s == 0 ? sym : xal::NucSymmetry{}, o, in.grid, occ,
                        ylm.data(), a.nscratch, a.scratch, Q[s], &counted);
          calls[s] = counted.calls;
          counted.calls = 0;
        }
        // Two mirror planes through the atom leave about a quarter of the points, plus those lying
        // on the planes. The bound of a third leaves room for the latter.
        EXPECT_LT(calls[0], calls[1] / 3) << calls[0] << " of " << calls[1];
        // Index natoms is the Rassolov-Chipman value of atom 1, the one that comes from the
        // angular grid and would show wrong weights.
        EXPECT_NEAR(Q[0][a.natoms], Q[1][a.natoms], 1e-10 * Q[1][a.natoms]);
      }
      // The orbitals by columns, the last two mixed.
      const int nbf = a.nbf, na = a.nalpha;
      // a.ca runs over orbitals fastest, while OrbSymChk takes one orbital per column, so the
      // coefficients are transposed here and turned back into M for the kernel.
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
      // A 45 degree rotation of two occupied orbitals. The density keeps its value because ((x +
      // y)^2 + (x - y)^2) / 2 = x^2 + y^2, but the new orbitals mix two symmetry types.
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
      // The check must now refuse these orbitals: their squares no longer have the symmetry one by
      // one, though their sum still has.
      EXPECT_FALSE(pass);
      std::vector<double> M(std::size_t(nbf * na));
      for (int k = 0; k < na; ++k)
        for (int m = 0; m < nbf; ++m) M[std::size_t(k + na * m)] = C[std::size_t(m + nbf * k)];
      expect_relative(closed_densities(a, M.data(), na, o), g_results.back().charge, 1e-10,
                      "mixed orbitals");
      checked = true;
    };
    run_prop(jobdeck::deck(c.atoms, "scf thre=9\nprop spin nrad=60 nang=5\n", geom(c), c.basis));
    // The result is copied next, because the second run_prop empties g_results.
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
    // S starts at 1, not 0, so that the expected zero spin density has to be written by the kernel
    // and cannot be left over from the start value.
    std::vector<double> Q(2 * std::size_t(N)), S(2 * std::size_t(N), 1.0);
    for (int A = 1; A <= N; ++A)
      xal::NucSPINU(A, in.mol, in.bas, {}, o, in.grid, sa, sb, ylm.data(), a.nscratch, a.scratch,
                    Q.data(), S.data());
    const auto Qc = closed_densities(a, a.ca, na, o);
    for (int i = 0; i < 2 * N; ++i) {
      // The spin limit below is scaled by the charge density too, since a limit relative to the
      // expected spin of 0 would be zero. The spin value is a difference of two equal large
      // numbers.
      EXPECT_NEAR(Q[std::size_t(i)], Qc[std::size_t(i)], 1e-12 * std::abs(Qc[std::size_t(i)]));
      EXPECT_NEAR(S[std::size_t(i)], 0.0, 1e-12 * std::abs(Qc[std::size_t(i)]));
    }
    // Field gradients through both branches.
    std::vector<double> Tc(9 * std::size_t(N), 0.0), Tu(Tc);
    std::vector<int> list(std::size_t(N), 0);
    for (int i = 0; i < N; ++i) list[std::size_t(i)] = i + 1;
    for (int A = 1; A <= N; ++A) {
      // The argument after the grid selects the branch: 1 for the closed shell, and 0 below for
      // the open one, which gets the same orbitals as alpha and beta. The tensors build up over
      // the loop, so all atoms must be visited before they are compared.
      xal::NucEFGC(A, in.mol, in.bas, N, list.data(), o, 0, in.grid, 1, na, a.ca, na, a.ca,
                   a.nscratch, a.scratch, Tc.data());
      xal::NucEFGC(A, in.mol, in.bas, N, list.data(), o, 0, in.grid, 0, na, a.ca, na, a.ca,
                   a.nscratch, a.scratch, Tu.data());
    }
    for (std::size_t i = 0; i < Tc.size(); ++i) EXPECT_NEAR(Tu[i], Tc[i], 1e-12);
    // Only some nuclei listed: the others keep their nuclear term alone.
    std::vector<double> Tp(9 * std::size_t(N), 0.0);
    // A list of length 1 names nucleus 1 alone. The loop still runs over all atoms, because the
    // electrons on every atom's grid contribute to the gradient at nucleus 1.
    for (int A = 1; A <= N; ++A)
      xal::NucEFGC(A, in.mol, in.bas, 1, list.data(), o, 0, in.grid, 1, na, a.ca, 0, nullptr,
                   a.nscratch, a.scratch, Tp.data());
    for (int c0 = 0; c0 < 6; ++c0) EXPECT_NEAR(Tp[std::size_t(c0)], Tc[std::size_t(c0)], 1e-12);
    for (int B = 2; B <= N; ++B) {
      double Tn[6];
      xal::EFGNuc(B, N, a.xyz, a.zq, Tn);
      // Exact equality is right here: without an electronic part the stored tensor is just the
      // nuclear term with its sign changed.
      for (int c0 = 0; c0 < 6; ++c0) EXPECT_EQ(Tp[std::size_t(9 * (B - 1) + c0)], -Tn[c0]);
    }
    // Rassolov-Chipman at 200 and 400 radial points.
    auto o2 = o;
    // Doubling the radial points must hardly move the value. The loop starts at i = N, because the
    // delta function values in the first half do not depend on the grid.
    o2.nang = 7;
    o2.nrad = 200;
    const auto q200 = closed_densities(a, a.ca, na, o2);
    o2.nrad = 400;
    const auto q400 = closed_densities(a, a.ca, na, o2);
    for (int i = N; i < 2 * N; ++i)
      EXPECT_NEAR(q200[std::size_t(i)], q400[std::size_t(i)], 1e-6 * q400[std::size_t(i)]);
    checked = true;
  };
  // The card requests neither spin nor efg, yet PROPMAIN is still called and the probe runs; the
  // kernels are then called by the probe itself.
  run_prop(jobdeck::deck(c.atoms, "scf thre=9\nprop nrad=40 nang=4\n", geom(c), c.basis));
  EXPECT_TRUE(checked);
}

}  // namespace

namespace {

// Lines of the output from the first that equals `first`.
std::vector<std::string> block_from(const std::string& text, const std::string& first,
                                    std::size_t n) {
  // Returns fewer than n lines when the text ends early, and none when the heading is missing.
  // Callers check the size before they index.
  const auto lines = drvtest::lines_of(text);
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i] == first)
      return {lines.begin() + std::ptrdiff_t(i),
              lines.begin() + std::ptrdiff_t(std::min(lines.size(), i + n))};
  return {};
}

TEST_F(PropJobs, EdgeCasesOfTheModule) {
  jobdeck::OneBlasThread one;
  const NwCase& water = nw_case("water");
  const NwCase& cation = nw_case("water_cation");
  const std::vector<jobdeck::Atom> hatom = {{"H", 0, 0, 0}};
  // One run per entry. has and lacks are texts that must and must not be in the output; rows = 0
  // means that no density table is expected and ends the checks there.
  struct Case {
    const char* what;
    const std::vector<jobdeck::Atom>* atoms;
    std::string geom, basis, body;
    const char* remove;  // a job file taken away (or, "kind 2", rewritten) before the module runs
    int status;
    std::vector<std::string> has, lacks;
    int rows;  // density rows printed
  };
  // The dummy centre becomes atom 4, so a printed row for it would begin with "   4 du", the text
  // the case forbids.
  std::vector<jobdeck::Atom> dummy = water.atoms;
  dummy.push_back({"du", 0, 0, 3});
  const std::string dens = " <== CHARGE AND SPIN DENSITY AT THE NUCLEUS  (atomic units)  ==>";
  const std::string efg = " ELECTRIC FIELD GRADIENT COMPONENTS in atomic units (Tensor Representation)";
  const std::string spin_cols = std::string(20, ' ') + "CHARGE  DENSITY" + std::string(20, ' ') + "SPIN  DENSITY";
  const Case cases[] = {
      {"no request: title and settings", &water.atoms, geom(water), "6-31g*", "scf\nprop prin=2\n",
       nullptr, 0,
       {std::string(26, ' ') + "** NUCLEAR PROPERTIES **", "  Rassolov/Chipman radial factor: ",
        "  maximum angular order (LMax):    ", "  radial grid factor:             ",
        "  properties to be computed:  "},
       {dens, efg}, 0},
      {"doublet without beta electrons", &hatom, " mult=2", "6-31g", "scf\nprop spin\n", ".mob", 0,
       {spin_cols}, {}, 1},
      {"singlet with beta orbitals", &water.atoms, geom(water), "6-31g*",
       "guess=huckel uhfs\nscf thre=9\nprop spin\n", nullptr, 0, {spin_cols}, {}, 3},
      {"dummy centre not printed", &dummy, geom(water), "6-31g*", "scf thre=9\nprop spin\n",
       nullptr, 0, {"    Atom     Delta Function  Rassolov/Chipman"}, {"   4 du"}, 3},
      {"no alpha orbitals", &water.atoms, geom(water), "6-31g*", "scf\nprop spin\n", ".mos", 1,
       {"MOS File Does Not Exist"}, {dens}, 0},
      {"no beta orbitals", &cation.atoms, geom(cation), "6-31g*", "scf\nprop efg\n", ".mob", 1,
       {"MOB File Does Not Exist"}, {efg}, 0},
      {"semi-empirical orbital file", &water.atoms, geom(water), "6-31g*", "scf\nprop spin\n",
       "kind 2", 1, {"MOS File Does Not Exist"}, {dens}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const char* remove = c.remove;
    // The replacement is set just for cases that change a file. run_prop clears it after the run,
    // so the next case starts again with the module's own entry.
    if (remove)
      property = [remove](int nfree, double* w) {
        if (std::string(remove) == "kind 2") {
          // The same orbitals as a file of the semi-empirical kind.
          xal::io::open(47, "job.basis", {xal::io::Status::Old});
          const int ncf = xal::ctl_int(47, "$nbasis");
          xal::io::close(47);
          std::vector<double> C(std::size_t(ncf) * std::size_t(ncf));
          int kind = 0, nmo = 0;
          // The orbitals are read and written back unchanged with kind 2, so the refusal can come
          // from the kind alone and not from damaged content.
          ASSERT_EQ(xal::read_mos_file(ncf, C.data(), nullptr, false, "job.mos", kind, nmo),
                    xal::MosRead::Ok);
          ASSERT_EQ(xal::WriteMOS(ncf, nmo, C.data(), nullptr, false, 7, "job.mos", 2), 0);
        } else {
          std::filesystem::remove(std::string("job") + remove);
        }
        // The real module runs after the change to the files, with the same free words and work
        // array.
        xal::PROPERTY(nfree, w);
      };
    // The hydrogen case gives bare options such as " mult=2" and gets the usual start of the line
    // put in front; the others already carry a full geom line.
    const std::string g = c.geom.rfind("geom=", 0) == 0 ? c.geom : "geom=xal bohr noor" + c.geom;
    run_prop(jobdeck::deck(*c.atoms, c.body, g, c.basis), c.status);
    const std::string o = out();
    for (const auto& t : c.has) EXPECT_NE(o.find(t), std::string::npos) << t << "\n" << o;
    for (const auto& t : c.lacks) EXPECT_EQ(o.find(t), std::string::npos) << t;
    if (c.rows == 0) continue;
    ASSERT_EQ(g_results.size(), 1u);
    const PropResult& r = g_results[0];
    // Matches a complete row: atom number, four-character label and two numbers with five
    // decimals. The open form has four, charge and spin by both methods.
    const std::regex closed(R"(^ {3}\d [a-z ]{4}  (?: *-?\d+\.\d{5} {5}){2}$)");
    const std::regex open(R"(^ {3}\d [a-z ]{4}  (?: *-?\d+\.\d{5} {5}){4}$)");
    // Four heading lines, the rows, and one line more. The loop below runs to i = rows and
    // requires that this last line is not a row, so an extra atom would be noticed.
    const auto rows = block_from(o, dens, std::size_t(4 + c.rows + 1));
    ASSERT_EQ(rows.size(), std::size_t(4 + c.rows + 1));
    for (int i = 0; i <= c.rows; ++i)
      EXPECT_EQ(std::regex_match(rows[std::size_t(4 + i)], r.open ? open : closed), i < c.rows)
          << rows[std::size_t(4 + i)];
    if (c.atoms == &hatom) {
      EXPECT_TRUE(r.open);
      // With one alpha electron and no beta electrons the spin density is the charge density, so
      // the values are equal without a tolerance.
      EXPECT_EQ(r.charge[0], r.spin[0]);
      EXPECT_GT(r.charge[0], 0.1);
    } else {
      // Water's density at each nucleus whatever the route.
      EXPECT_EQ(r.open, c.body.find("uhfs") != std::string::npos);
      for (int a = 1; a <= 3; ++a) {
        const double rho = water.rho.at(a);
        EXPECT_NEAR(r.charge[std::size_t(a - 1)], rho, 2e-6 + 1e-7 * rho) << a;
        if (r.open) EXPECT_NEAR(r.spin[std::size_t(a - 1)], 0.0, 1e-6) << a;
      }
    }
  }
}

TEST_F(PropJobs, PrintedBlocks) {
  // The closed and open density tables, the tensor and eigenvalue blocks:
  // headings as they stand, rows by their columns.
  jobdeck::OneBlasThread one;
  for (const char* name : {"water", "water_cation"}) {
    SCOPED_TRACE(name);
    const NwCase& c = nw_case(name);
    run_prop(jobdeck::deck(c.atoms, "scf thre=9\nprop spin efg\n", geom(c), c.basis));
    const std::string o = out();
    const bool open = c.mult != 1;
    // Title, blank line, two heading lines and the first row; with fewer lines the table would be
    // cut short.
    const auto d = block_from(o, " <== CHARGE AND SPIN DENSITY AT THE NUCLEUS  (atomic units)  ==>", 5);
    ASSERT_EQ(d.size(), 5u);
    EXPECT_EQ(d[1], "");
    EXPECT_EQ(d[2], open ? std::string(20, ' ') + "CHARGE  DENSITY" + std::string(20, ' ') + "SPIN  DENSITY"
                         : "                    CHARGE  DENSITY");
    EXPECT_EQ(d[3], open ? "  Atom     Delta Function  Rassolov/Chipman  Delta Function  Rassolov/Chipman"
                         : "    Atom     Delta Function  Rassolov/Chipman");
    const auto t = block_from(o, " ELECTRIC FIELD GRADIENT COMPONENTS in atomic units (Tensor Representation)", 5);
    ASSERT_EQ(t.size(), 5u);
    EXPECT_EQ(t[1], "  Atom       3XX-RR     3YY-RR     3ZZ-RR      3XY        3XZ        3YZ");
    const std::regex trow(R"(^ {3}\d [a-z ]{4} (?: *-?\d+\.\d{5} ){6}$)");
    for (int i = 2; i < 5; ++i) EXPECT_TRUE(std::regex_match(t[std::size_t(i)], trow)) << t[std::size_t(i)];
    const auto e = block_from(o, " INVARIANT EIGENVALUES OF THE EFG TENSOR", 5);
    ASSERT_EQ(e.size(), 5u);
    EXPECT_EQ(e[1], "  Atom               Eigenvalues");
    const std::regex erow(R"(^ {3}\d [a-z ]{4} (?: *-?\d+\.\d{5} ){3}$)");
    for (int i = 2; i < 5; ++i) {
      ASSERT_TRUE(std::regex_match(e[std::size_t(i)], erow)) << e[std::size_t(i)];
      // Ascending, and those of the fixture to the printed decimals.
      std::istringstream is(e[std::size_t(i)].substr(10));
      double v[3];
      is >> v[0] >> v[1] >> v[2];
      EXPECT_LE(v[0], v[1]);
      EXPECT_LE(v[1], v[2]);
      // The run uses the default grid, so the limit is the wide one of 1e-2, which also covers the
      // rounding to five decimals.
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(v[k], c.eig.at(i - 1)[std::size_t(k)], 1e-2);
    }
    // The same tables reach the log.
    EXPECT_NE(file("job.log").find(" INVARIANT EIGENVALUES OF THE EFG TENSOR"), std::string::npos);
  }
}

// The pool words of the module from the job files, by its array table.
long long planned_words() {
  // Opens and closes unit 47 for each key, so that the unit is free again when the module starts.
  auto ctl = [](const char* ext, const char* key) {
    xal::io::open(47, std::string("job") + ext, {xal::io::Status::Old});
    const int v = xal::ctl_int(47, key);
    xal::io::close(47);
    return (long long)v;
  };
  const long long natoms = ctl(".control", "$natoms"), mult = ctl(".control", "$multiplicity");
  const long long na = ctl(".control", "$nalpha"), nb0 = ctl(".control", "$nbeta");
  const long long nt = ctl(".sym", "$ntrans"), nbf = ctl(".basis", "$nbasis");
  const long long ns = ctl(".basis", "$nshell"), np = ctl(".basis", "$nprim");
  const long long nps = xal::getivalf("nsh");
  // The shell is closed when the multiplicity is 1 and no separate beta count is given. A singlet
  // with beta orbitals therefore counts as open and needs the spin arrays.
  const bool open = !(mult == 1 && nb0 == 0);
  // ang is 5 * 9 = 45 for L = 4. R stays at 400 although the test asks for nrad=20: the request
  // does not shrink with the card's radial points.
  const long long N = natoms, L = 4, R = 400, ang = (L + 1) * (2 * L + 1);
  const long long nb = open ? nb0 : 0;
  // The sum is in words and has one term per array, so a change to the module's array table has to
  // be repeated here. The beta terms vanish for a closed shell because nb is then 0.
  long long T = 2 * N + (open ? 2 * N : 0) + 9 * N + N + N + 3 * N + N + 9 * nt + nt * N +
                13 * np + 12 * ns + nbf * na + 7 * na + nbf * nb + 7 * nb + ns + nps + N * N + N +
                N * N + 2 * R + 3390 + 1130 + ang + na * ang + nb * ang;
  // The second sum is the scratch space, with a further part for the open shell.
  T += nbf * nbf + nbf + 13 * ns + 5 * N + (open ? nbf + 3 * nb + 3 : 0);
  return T;
}

TEST_F(PropJobs, PoolRequestOfTheArrayTable) {
  jobdeck::OneBlasThread one;
  for (const char* name : {"water", "water_cation"}) {
    // The two runs pin the request from both sides: T words must be enough and T - 1 must not. A
    // request one word too large or too small fails one of them.
    for (const int less : {0, 1}) {
      SCOPED_TRACE(std::string(name) + (less ? " one word short" : " exactly enough"));
      const NwCase& c = nw_case(name);
      long long T = 0;
      property = [&T, less](int, double* w) {
        // The count is taken inside the module entry, when the job files it reads have been
        // written by the steps before.
        T = planned_words();
        xal::PROPERTY(int(T - less), w);
      };
      run_prop(jobdeck::deck(c.atoms, "scf\nprop spin efg nrad=20 nang=1\n", geom(c), c.basis),
               less ? 9 : 0);
      // The message gives the whole need in bytes, 8 per word, and not the number of words that
      // was offered.
      const std::string text = "  ***ERROR*** Unable to allocate " + xal::fmt::I(8 * T, 12) +
                               " bytes " + " in Subroutine " + "    PROPERTY";
      EXPECT_EQ(out().find(text) != std::string::npos, less == 1) << text << "\n" << out();
      // One word short must stop the module before any PROPMAIN call, so no result is captured.
      EXPECT_EQ(g_results.size(), less ? 0u : 1u);
    }
  }
}

}  // namespace

namespace {

TEST_F(PropJobs, AmmoniaUsesUniqueAtomsAndTheirImages) {
  // C3v is not a group for grid symmetry: the unique atoms (N and one H)
  // are computed and their values copied to the images.
  jobdeck::OneBlasThread one;
  const NwCase& c = nw_case("ammonia");
  std::vector<double> all;
  // Computes all four atoms one by one without symmetry, as a reference for both the computed and
  // the copied values.
  g_probe = [&](xal::PropmainArgs& a) { all = closed_densities(a, a.ca, a.nalpha, options(a)); };
  run_prop(jobdeck::deck(c.atoms, "scf thre=9\nprop spin prin=3 nrad=40 nang=4\n", geom(c),
                         c.basis));
  const std::string o = out();
  // At prin=3 a computed atom announces its radial grid, so counting the headings counts the atoms
  // computed: N and one H make 2.
  std::size_t grids = 0;
  for (std::size_t at = o.find(" Radial Grid for atom: "); at != std::string::npos;
       at = o.find(" Radial Grid for atom: ", at + 1))
    ++grids;
  EXPECT_EQ(grids, 2u);
  const auto& q = g_results.at(0).charge;
  // In q the atoms are 0 for N and 1 to 3 for H; the Rassolov-Chipman values follow from 4 on, so
  // 5 is the first H. The images are copies and must agree exactly.
  for (int h = 2; h <= 3; ++h) {
    EXPECT_EQ(q[std::size_t(h)], q[1]);
    EXPECT_EQ(q[std::size_t(4 + h)], q[5]);
  }
  // The unique atoms as computed alone; the images to the angular grid's
  // accuracy (its directions do not turn with the molecule).
  for (const std::size_t i : {0, 1, 4, 5}) EXPECT_NEAR(q[i], all[i], 1e-12 * all[i]) << i;
  for (const std::size_t i : {2, 3}) EXPECT_NEAR(q[i], all[i], 1e-10 * all[i]) << i;
  // These are the Rassolov-Chipman values of the two image atoms, the ones that depend on the
  // direction of the angular grid, hence the wider limit.
  for (const std::size_t i : {6, 7}) EXPECT_NEAR(q[i], all[i], 1e-7 * all[i]) << i;
}

}  // namespace
