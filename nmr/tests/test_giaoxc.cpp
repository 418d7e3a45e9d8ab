// giaoxc: the exchange-correlation part of the first-order Fock matrices
// and the Malkin matrix against dense sums over the program's grid points
// and weights (every real atom's grid, no symmetry) with the potential of
// libxc 5.2.3 (unpolarised: vrho, g = 2 vsigma grad rho, eps).
//  GiaoXc.MatchesDenseSums  water 6-31G* (spherical d), random orbitals:
//      SVWN, BLYP, PBE, B3LYP, and with f shells (spherical and Cartesian,
//      C1); F1 += d x V (1e-10 of the largest); the
//      Malkin matrix with the SCF functional and with another one, a
//      gradient-corrected Malkin functional beside a local SCF one among
//      them (1e-10 of the largest)
//  GiaoXc.UniqueAtomGridsWithSymmetry  water in C2v, BLYP, totally
//      symmetric orbitals: the reduced grids of the unique atoms completed
//      by symfock1 equal every atom's full grid without symmetry (1e-8), and
//      the Malkin matrix times the group order equals its full-grid value
//  GiaoXc.PrintLevels  the thresholds lines and the timing block by print
//      level, none of the latter for one grid atom
//  GiaoXc.OneAtomGetsNothing  one atom: F1 unchanged, bit for bit
//  GiaoXc.UserMalkinStops  a user-defined Malkin functional the SCF does
//      not use stops
#include <gtest/gtest.h>
#include <xc.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "derivatives/cphf/nmrfiles.h"
#include "dft/aoval.h"
#include "dft/dftfock.h"
#include "dft/dftmem.h"
#include "dft/gridmake.h"
#include "dft/tests/xcid_rows.h"
#include "dft/xcfunset.h"
#include "framework/atoms.h"
#include "framework/depot.h"
#include "framework/keys.h"
#include "framework/pool.h"
#include "nmr/giaoxc.h"
#include "nmr/tests/nmrstep.h"
#include "tests/support/xaltest.h"

namespace {

constexpr int kDeck = 30;
constexpr double kThrsh = 1e-20;

// libxc's closed-shell eps, vrho and vsigma of functional id at one point.
struct Pot {
  double eps = 0, v = 0, vs = 0;
};

void add_libxc(const xc_func_type& f, double coef, double rho, double sigma, Pot& p) {
  if (f.n_func_aux > 0) {
    for (int i = 0; i < f.n_func_aux; ++i) add_libxc(*f.func_aux[i], coef * f.mix_coef[i], rho, sigma, p);
    return;
  }
  double zk = 0, vr = 0, vs = 0;
  if (f.info->family == XC_FAMILY_LDA)
    xc_lda_exc_vxc(&f, 1, &rho, &zk, &vr);
  else
    xc_gga_exc_vxc(&f, 1, &rho, &sigma, &zk, &vr, &vs);
  p.eps += coef * zk;
  p.v += coef * vr;
  p.vs += coef * vs;
}

class Libxc {
 public:
  explicit Libxc(int id) {
    for (const xcid::Row& r : xcid::rows())
      if (r.id == id)
        for (const xcwrap::Term& t : r.terms) {
          xc_func_type f;
          EXPECT_EQ(xc_func_init(&f, xc_functional_get_number(t.functional), XC_UNPOLARIZED), 0);
          for (const xcwrap::Param& q : t.params) xc_func_set_ext_params_name(&f, q.name, q.value);
          f_.push_back(f);
          c_.push_back(t.coef);
        }
    EXPECT_FALSE(f_.empty()) << id;
  }
  ~Libxc() {
    for (xc_func_type& f : f_) xc_func_end(&f);
  }
  Libxc(const Libxc&) = delete;
  Libxc& operator=(const Libxc&) = delete;
  Pot at(double rho, double sigma) const {
    Pot p;
    for (std::size_t i = 0; i < f_.size(); ++i) add_libxc(f_[i], c_[i], rho, sigma, p);
    return p;
  }

 private:
  std::vector<xc_func_type> f_;
  std::vector<double> c_;
};

// Water 6-31G* with a spherical f shell on O and a Cartesian one on the
// first H: no symmetry left.
nmrtest::TBasis with_f_shells() {
  nmrtest::TBasis b = nmrtest::water_631gs_split();
  b.add(6, 1, d1test::kWaterO, {1.1}, {{1.0}});
  b.add(7, 2, d1test::kWaterH1, {0.9}, {{1.0}});
  b.normalise();
  return b;
}

class GiaoXc : public nmrtest::NmrStep {
 protected:
  nmrtest::TBasis b;
  int na = 0, nocc = 0, ncs = 0;
  std::vector<double> C, xnuc;
  xal::PoolWord if1 = 0, im = 0;

  void prepare(const nmrtest::TBasis& basis, int occ) {
    b = basis;
    const std::vector<double> nuc = d1test::nuclei(b, false);
    install(b, nuc);
    na = int(nuc.size() / 5);
    ncs = b.ncs;
    nocc = occ;
    const char* sym[3] = {"O", "H", "H"};
    double* rec = xal::bl(xal::getivalf(xal::key::inuc));
    for (int a = 0; a < na; ++a) xal::set_atom_label(rec + 5 * a, sym[a]);
    xnuc.resize(3 * std::size_t(na));
    for (int a = 0; a < na; ++a)
      for (int k = 0; k < 3; ++k) xnuc[std::size_t(3 * a + k)] = nuc[std::size_t(5 * a + 1 + k)];
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> u(-0.5, 0.5);
    C.resize(std::size_t(ncf) * ncf);
    for (double& x : C) x = u(rng);
    xal::PoolWord ic = 0;
    xal::getmem(PoolWord(C.size()), ic);
    std::copy(C.begin(), C.end(), xal::bl(ic));
    for (auto [k, v] : {std::pair{xal::key::lvec, int(ic)},
                        {xal::key::nmo, nocc},
                        {xal::key::ndum, 0},
                        {xal::key::ngener, 0}})
      xal::setival(k, v);
    xal::setrval(xal::key::ithr, kThrsh);
    xal::getmem(3 * PoolWord(ntri), if1);
    std::fill_n(xal::bl(if1), 3 * ntri, 0.0);
    xal::getmem(std::max(PoolWord(ncf - nocc) * nocc, PoolWord(1)), im);
    std::fill_n(xal::bl(im), (ncf - nocc) * nocc, 0.0);
    xal::setival(xal::key::imalk, int(im));
  }
  using PoolWord = xal::PoolWord;

  // Grid points (x, y, z, w) of every real atom, as the step makes them.
  // Also the primitive factors and smallest exponents of the basis.
  std::vector<double> grid(int id, std::vector<double>& prinorm, std::vector<double>& expmin) {
    std::vector<int> ian(static_cast<std::size_t>(na));
    std::vector<double> xc(3 * static_cast<std::size_t>(na));
    xal::dft_grid_atoms(na, xc.data(), ian.data());
    xal::mmark();
    xal::DFTMem(id, 4, 1, 400, 434, 50, ian.data(), xc.data());
    xal::DFTNMRCArgs g;
    g.xnuc = xc.data();
    g.ian = ian.data();
    xal::take_grid_tables(g);
    std::vector<double> pts;
    for (int a = 1; a <= na; ++a) {
      int lang = 0;
      const int n = xal::make_atom_grid<false>(g, na, a, lang, xal::DFTMemTab[9]);
      for (int k = 0; k < n; ++k)
        pts.insert(pts.end(), {g.xgrid[3 * k], g.xgrid[3 * k + 1], g.xgrid[3 * k + 2], g.wgrid[k]});
    }
    prinorm.assign(g.prinorm, g.prinorm + b.nprim);
    expmin.assign(g.expmin, g.expmin + ncs);
    xal::relmark();
    return pts;
  }

  // The dense sums: F1 (3 ntri) and the Malkin matrix (nvirt x nocc).
  void reference(int id, int malk, std::vector<double>& F1, std::vector<double>& M) {
    std::vector<double> prinorm, expmin;
    const std::vector<double> pts = grid(xc_gga_any(id, malk), prinorm, expmin);
    const Libxc scf(id);
    std::unique_ptr<Libxc> mk;
    if (malk != 0 && malk != id) mk = std::make_unique<Libxc>(malk);
    const int nvirt = ncf - nocc;
    std::vector<double> V(3 * std::size_t(ntri), 0.0);
    M.assign(std::size_t(nvirt) * nocc, 0.0);
    const double* basdat = b.bas.data();
    const std::size_t n = static_cast<std::size_t>(ncf);
    std::vector<double> phi(n), dphi(3 * n), psi(n);
    const double thint = 0.1 * std::sqrt(kThrsh);
    for (std::size_t q = 0; q < pts.size(); q += 4) {
      const double* r = &pts[q];
      const double w = r[3];
      std::fill(phi.begin(), phi.end(), 0.0);
      std::fill(dphi.begin(), dphi.end(), 0.0);
      xal::AOGrad(1, ncs, ncf, r, xnuc.data(), prinorm.data(), basdat, b.inx.data(), 1e3, expmin.data(),
                  phi.data(), dphi.data());
      double rho = 0, grho[3] = {0, 0, 0};
      for (int i = 0; i < ncf; ++i) {
        double s = 0, d[3] = {0, 0, 0};
        for (int mu = 0; mu < ncf; ++mu) {
          const double c = C[std::size_t(mu) + std::size_t(i) * ncf];
          s += c * phi[std::size_t(mu)];
          for (int k = 0; k < 3; ++k) d[k] += c * dphi[3 * std::size_t(mu) + k];
        }
        psi[std::size_t(i)] = s;
        if (i < nocc) {
          rho += 2 * s * s;
          for (int k = 0; k < 3; ++k) grho[k] += 4 * s * d[k];
        }
      }
      if (rho < kThrsh) continue;
      const double sigma = grho[0] * grho[0] + grho[1] * grho[1] + grho[2] * grho[2];
      const Pot p = scf.at(rho, sigma);
      const double g[3] = {2 * p.vs * grho[0], 2 * p.vs * grho[1], 2 * p.vs * grho[2]};
      for (int mu = 0; mu < ncf; ++mu) {
        const double fm = phi[std::size_t(mu)];
        const double* dm = &dphi[3 * std::size_t(mu)];
        for (int nu = 0; nu <= mu; ++nu) {
          const double fn = phi[std::size_t(nu)];
          const double* dn = &dphi[3 * std::size_t(nu)];
          const double pp = fm * fn;
          const double gd = g[0] * (dm[0] * fn + fm * dn[0]) + g[1] * (dm[1] * fn + fm * dn[1]) +
                            g[2] * (dm[2] * fn + fm * dn[2]);
          const std::size_t k = std::size_t(mu) * (mu + 1) / 2 + std::size_t(nu);
          for (int c = 0; c < 3; ++c)
            V[std::size_t(c) * ntri + k] += w * (p.v * r[c] * pp + g[c] * pp + r[c] * gd);
        }
      }
      if (malk != 0 && std::abs(p.v) > thint) {
        const Pot pm = mk ? mk->at(rho, sigma) : p;
        const double f = 2 * w * (pm.eps - pm.v) / rho;
        for (int i = 0; i < nocc; ++i)
          for (int a = 0; a < nvirt; ++a)
            M[std::size_t(a) + std::size_t(i) * nvirt] +=
                f * psi[std::size_t(i)] * psi[std::size_t(i)] * psi[std::size_t(nocc + a)] *
                psi[std::size_t(nocc + a)];
      }
    }
    // d x V over the atoms of the functions (shell words 11 and 10).
    std::vector<int> atom(n);
    for (int s = 1; s <= ncs; ++s)
      for (int mu = b.word(s, 11); mu < b.word(s, 10); ++mu) atom[std::size_t(mu)] = b.word(s, 2);
    F1.assign(3 * std::size_t(ntri), 0.0);
    for (int mu = 0; mu < ncf; ++mu)
      for (int nu = 0; nu <= mu; ++nu) {
        const std::size_t k = std::size_t(mu) * (mu + 1) / 2 + std::size_t(nu);
        const int A = atom[std::size_t(mu)] - 1, B = atom[std::size_t(nu)] - 1;
        double d[3];
        for (int c = 0; c < 3; ++c) d[c] = xnuc[std::size_t(3 * A + c)] - xnuc[std::size_t(3 * B + c)];
        for (int c = 0; c < 3; ++c) {
          const int c1 = (c + 1) % 3, c2 = (c + 2) % 3;
          F1[std::size_t(c) * ntri + k] = d[c1] * V[std::size_t(c2) * ntri + k] - d[c2] * V[std::size_t(c1) * ntri + k];
        }
      }
  }
  static int xc_gga_any(int id, int malk) { return id > 3 || malk <= 3 ? id : malk; }

  static double rel_error(const double* got, const std::vector<double>& want) {
    double err = 0, big = 0;
    for (std::size_t k = 0; k < want.size(); ++k) {
      err = std::max(err, std::abs(got[k] - want[k]));
      big = std::max(big, std::abs(want[k]));
    }
    return big > 0 ? err / big : err;
  }
};

// 1e-10, or the first-derivative tolerance of the kernel tests where the
// functional's constants differ from libxc's (PBE's f''(0): measured here
// 7.5e-10).
double tolerance(int id) {
  for (const xcid::Row& r : xcid::rows())
    if (r.id == id) return std::max(1e-10, r.tol_d1);
  return 1e-10;
}

TEST_F(GiaoXc, MatchesDenseSums) {
  struct Case {
    int id, malk;
    bool fshells;
  };
  // SVWN, BLYP, PBE, B3LYP; Malkin with the SCF functional, with a local
  // one beside a gradient-corrected SCF and a gradient-corrected one
  // beside a local SCF; f shells.
  const Case cases[] = {{2, 0, false}, {9, 9, false}, {18, 2, false}, {20, 20, false},
                        {2, 9, false}, {20, 20, true},  {2, 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "functional " << c.id << " malk " << c.malk << " f "
                                    << c.fshells);
    TearDown();
    SetUp();
    prepare(c.fshells ? with_f_shells() : nmrtest::water_631gs_split(), 5);
    xcid::select_functional(c.id, kDeck);
    xal::giaoxc(c.id, c.malk, if1, na, ncf, xal::getivalf(xal::key::ibas), 0);
    std::vector<double> F1, M;
    reference(c.id, c.malk, F1, M);
    EXPECT_LE(rel_error(xal::bl(if1), F1), tolerance(c.id));
    if (c.malk != 0) {
      EXPECT_LE(rel_error(xal::bl(im), M), std::max(tolerance(c.id), tolerance(c.malk)));
    } else {
      const double* m = xal::bl(im);
      EXPECT_TRUE(std::all_of(m, m + M.size(), [](double x) { return x == 0.0; }));
    }
  }
}

TEST_F(GiaoXc, UniqueAtomGridsWithSymmetry) {
  prepare(nmrtest::water_c2v(), 5);
  nmrtest::install_c2v();
  // Totally symmetric orbitals: the group sums of the random ones.
  nmrtest::symmetrise_columns(ncf, ncf, 3, xal::bl(xal::getivalf(xal::key::lvec)));
  xcid::select_functional(9, kDeck);
  const int ibas = xal::getivalf(xal::key::ibas), nm = (ncf - nocc) * nocc;
  xal::giaoxc(9, 9, if1, na, ncf, ibas, 0);
  xal::symfock1(2, ncf, xal::bl(if1), xal::bl(xal::getivalf(xal::key::SymFunPr)),
                 xal::bl(xal::getivalf(xal::key::nsyo)));
  const std::vector<double> F1(xal::bl(if1), xal::bl(if1) + 3 * ntri);
  std::vector<double> M(xal::bl(im), xal::bl(im) + nm);
  for (double& x : M) x *= 4.0;
  std::fill_n(xal::bl(if1), 3 * ntri, 0.0);
  std::fill_n(xal::bl(im), nm, 0.0);
  xal::setival(xal::key::nsym, 0);
  xal::giaoxc(9, 9, if1, na, ncf, ibas, 0);
  auto mx = [](const double* p, int n) { double m = 0; for (int i = 0; i < n; ++i) m = std::max(m, std::abs(p[i])); return m; };
  EXPECT_LE(rel_error(xal::bl(if1), F1), 1e-8);
  EXPECT_LE(rel_error(xal::bl(im), M), 1e-8);
  EXPECT_GT(*std::max_element(F1.begin(), F1.end()), 1e-3);
}

// The print levels: thresholds lines per grid atom at 3, the timing block
// after the last of two or more grid atoms at 2 and 3 (times masked).
TEST_F(GiaoXc, PrintLevels) {
  const std::regex block(
      "(^|\n)\n Time taken to calculate grid: +[0-9]+\\.[0-9]{2}\n Time to calculate & sort AOs: "
      "+[0-9]+\\.[0-9]{2}\n Time to calculate density: +[0-9]+\\.[0-9]{2}\n Time to calculate "
      "den\\.derivs: +[0-9]+\\.[0-9]{2}\n Time to evaluate potential: +[0-9]+\\.[0-9]{2}\n Time "
      "numerical integration: +[0-9]+\\.[0-9]{2}\n\n");
  struct Case {
    int iprint;
    bool one_atom;
    int thresholds, blocks;
  };
  const Case cases[] = {{3, false, 3, 1}, {2, false, 0, 1}, {1, false, 0, 0}, {3, true, 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "print " << c.iprint << " one atom " << c.one_atom);
    TearDown();
    SetUp();
    nmrtest::TBasis one;
    one.add(1, 1, d1test::kWaterO, {5.0, 1.2}, {{0.4, 0.7}});
    one.add(2, 1, d1test::kWaterO, {0.9}, {{1.0}});
    one.normalise();
    prepare(c.one_atom ? one : nmrtest::water_631gs_split(), 2);
    xcid::select_functional(2, kDeck);
    const std::string before = output();
    xal::giaoxc(2, 0, if1, na, ncf, xal::getivalf(xal::key::ibas), c.iprint);
    const std::string out = output().substr(before.size());
    int lines = 0;
    for (std::size_t k = out.find("** DFT thresholds  thrsh:"); k != std::string::npos;
         k = out.find("** DFT thresholds  thrsh:", k + 1))
      ++lines;
    EXPECT_EQ(lines, c.thresholds) << out;
    const auto n = std::distance(std::sregex_iterator(out.begin(), out.end(), block),
                                 std::sregex_iterator());
    EXPECT_EQ(n, c.blocks) << out;
  }
}

TEST_F(GiaoXc, OneAtomGetsNothing) {
  nmrtest::TBasis one;
  one.add(1, 1, d1test::kWaterO, {5.0, 1.2}, {{0.4, 0.7}});
  one.add(2, 1, d1test::kWaterO, {0.9}, {{1.0}});
  one.add(4, 1, d1test::kWaterO, {0.8}, {{1.0}});
  one.normalise();
  prepare(one, 2);
  xcid::select_functional(9, kDeck);
  std::mt19937 rng(2);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  double* f = xal::bl(if1);
  for (int k = 0; k < 3 * ntri; ++k) f[k] = u(rng);
  const std::vector<double> before(f, f + 3 * ntri);
  xal::giaoxc(9, 0, if1, na, ncf, xal::getivalf(xal::key::ibas), 0);
  EXPECT_EQ(std::vector<double>(f, f + 3 * ntri), before);
}

TEST_F(GiaoXc, UserMalkinStops) {
  prepare(nmrtest::water_631gs_split(), 5);
  xcid::select_functional(9, kDeck);
  xaltest::expect_termination(
      [&] { xal::giaoxc(9, xal::kUserFunctional, if1, na, ncf, xal::getivalf(xal::key::ibas), 0); });
}

}  // namespace
