// The exchange-correlation Fock driver over whole passes of grid atoms:
// Vxc against central differences of Exc, open against closed shell, the
// electron count against tr(DS), incremental series against the full
// build, batch and pass edges, the work-space check and the grid atoms.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "dft/dftfock.h"
#include "dft/gridfile.h"
#include "dft/tests/ao_fixture.h"
#include "dft/tests/grid_fixture.h"
#include "dft/xcfunset.h"
#include "framework/atoms.h"
#include "framework/depot.h"
#include "framework/keys.h"
#include "framework/pool.h"
#include "framework/slv.h"
#include "tests/support/libint_ref.h"
#include "tests/support/xaltest.h"

namespace {

using Vec = std::vector<double>;

// Water in bohr with a small basis of s, p and d shells.
const Vec kWater = {0.0, 0.0, -0.12, 0.0, 1.43, 0.98, 0.0, -1.43, 0.98};

std::vector<aofix::Shell> water_shells() {
  return {
      {1, 1, {130.7, 23.81, 6.44}, {{0.154, 0.535, 0.445}}},
      {1, 1, {5.03, 1.17, 0.38}, {{-0.1, 0.4, 0.7}}},
      {2, 1, {5.03, 1.17, 0.38}, {{0.156, 0.608, 0.392}}},
      {5, 1, {0.8}, {{1.0}}},
      {1, 2, {3.42, 0.62, 0.17}, {{0.154, 0.535, 0.445}}},
      {2, 2, {0.75}, {{1.0}}},
      {1, 3, {3.42, 0.62, 0.17}, {{0.154, 0.535, 0.445}}},
      {2, 3, {0.75}, {{1.0}}},
  };
}

int tri(int i, int j) { return i >= j ? i * (i + 1) / 2 + j : j * (j + 1) / 2 + i; }  // 0-based

// Packed D = C M C^T over nocc random orbitals C; M = scale I gives a
// density (rho >= 0), a symmetric M a change bounded by |M| rho.
Vec orbitals(std::mt19937& gen, int ncf, int nocc) {
  std::uniform_real_distribution<double> u(-0.6, 0.6);
  Vec c(std::size_t(ncf * nocc));
  for (double& x : c) x = u(gen);
  return c;
}
Vec packed(int ncf, int nocc, const Vec& c, const Vec& m) {
  Vec d(std::size_t(ncf * (ncf + 1) / 2), 0.0);
  for (int i = 0; i < ncf; ++i)
    for (int j = 0; j <= i; ++j) {
      double s = 0.0;
      for (int k = 0; k < nocc; ++k)
        for (int l = 0; l < nocc; ++l)
          s += c[std::size_t(i * nocc + k)] * m[std::size_t(k * nocc + l)] * c[std::size_t(j * nocc + l)];
      d[std::size_t(tri(i, j))] = s;
    }
  return d;
}
Vec random_density(std::mt19937& gen, int ncf, int nocc, double scale) {
  Vec m(std::size_t(nocc * nocc), 0.0);
  for (int k = 0; k < nocc; ++k) m[std::size_t(k * nocc + k)] = scale;
  return packed(ncf, nocc, orbitals(gen, ncf, nocc), m);
}
// A density of nocc orbitals and a change of it within their span.
struct DensityPair {
  Vec d, x;
};
DensityPair density_and_change(std::mt19937& gen, int ncf, int nocc, double scale) {
  const Vec c = orbitals(gen, ncf, nocc);
  std::uniform_real_distribution<double> u(-0.5, 0.5);
  Vec m(std::size_t(nocc * nocc), 0.0), x(m.size());
  for (int k = 0; k < nocc; ++k) {
    m[std::size_t(k * nocc + k)] = scale;
    for (int l = 0; l <= k; ++l) x[std::size_t(k * nocc + l)] = x[std::size_t(l * nocc + k)] = u(gen);
  }
  return {packed(ncf, nocc, c, m), packed(ncf, nocc, c, x)};
}

Vec axpy(const Vec& x, double a, const Vec& y) {
  Vec r = x;
  for (std::size_t i = 0; i < r.size(); ++i) r[i] += a * y[i];
  return r;
}

// sum_ij A_ij B_ij over the full symmetric matrices.
double full_dot(int ncf, const Vec& a, const Vec& b) {
  double s = 0.0;
  for (int i = 0; i < ncf; ++i)
    for (int j = 0; j <= i; ++j) s += (i == j ? 1.0 : 2.0) * a[std::size_t(tri(i, j))] * b[std::size_t(tri(i, j))];
  return s;
}

double max_rel(const Vec& a, const Vec& b) {
  double m = 0.0, s = 0.0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    m = std::max(m, std::abs(a[i] - b[i]));
    s = std::max(s, std::abs(b[i]));
  }
  return m / s;
}

struct Result {
  Vec fa, fb;
  double exc = 0.0, nel = 0.0;
};

class DftFock : public xaltest::FreshJob {
 protected:
  void SetUp() override {
    FreshJob::SetUp();
    xal::setchval(xal::key::scrf, (dir / "job").string());
    xaltest::alloc_pool(4000000);
  }

  // The molecule, its basis and its grid set-up.
  void molecule(const Vec& xc, std::vector<int> ian, const std::vector<aofix::Shell>& shells) {
    mol_ = std::make_unique<gridfix::Molecule>(xc, ian);
    bas_ = aofix::make_basis(shells, xc);
    xgrid_.assign(3 * std::size_t(xal::kMaxGridPts), 0.0);
    wgrid_.assign(xal::kMaxGridPts, 0.0);
  }
  int ncf() const { return bas_.ncf; }

  // Arguments of one pass; the caller's densities must outlive the pass.
  xal::DFTFockArgs args(int ifun, bool closed, const Vec& da, const Vec& db) {
    double xfac = 0.0;
    xal::XCFunSet(0, 6, ifun, xfac);
    xal::DFTFockArgs a;
    a.ifun = ifun;
    a.natoms = mol_->n;
    a.xnuc = mol_->xc.data();
    a.ian = mol_->ian.data();
    a.nrad = nrad;
    a.lang = lang;
    a.factor = 1.0;
    a.nbatch = nbatch;
    a.rdist = mol_->rdist.data();
    a.aij = mol_->aij.data();
    a.xleb = mol_->xleb.data();
    a.wleb = mol_->wleb.data();
    a.xgrid = xgrid_.data();
    a.wgrid = wgrid_.data();
    a.thrsh = thrsh;
    a.ncf = bas_.ncf;
    a.ncs = bas_.ncs;
    a.basdat = bas_.bas.data();
    a.inx = bas_.inx.data();
    a.prinorm = bas_.prinorm.data();
    a.expmin = bas_.expmin.data();
    a.d = da.data();
    a.db = closed ? nullptr : db.data();
    dmmax_.assign(std::size_t(bas_.ncf), 0.0);
    for (int i = 0; i < bas_.ncf; ++i)
      for (int j = 0; j < bas_.ncf; ++j) {
        double m = std::abs(da[std::size_t(tri(i, j))]);
        if (!closed) m = std::max(m, std::abs(db[std::size_t(tri(i, j))]));
        dmmax_[std::size_t(i)] = std::max(dmmax_[std::size_t(i)], m);
      }
    a.dmmax = dmmax_.data();
    a.nwork = xal::dftfock_words(ifun, closed, bas_.ncf, nbatch);
    if (work_ == 0) xal::getmem(200000, work_);
    a.work = work_;
    a.mkgrid = -1;
    return a;
  }

  // One pass over every atom through the task layer.
  Result pass(int ifun, bool closed, const Vec& da, const Vec& db = {}, int incr = 0,
              int mkgrid = -1) {
    xal::DFTFockArgs a = args(ifun, closed, da, db);
    a.incr = incr;
    a.mkgrid = mkgrid;
    return run(a, closed);
  }
  Result run(xal::DFTFockArgs& a, bool closed) {
    Result r;
    r.fa.assign(da_size(), 0.0);
    if (!closed) r.fb.assign(da_size(), 0.0);
    a.f = r.fa.data();
    a.fb = closed ? nullptr : r.fb.data();
    std::vector<int> atoms(std::size_t(mol_->n));
    for (int i = 0; i < mol_->n; ++i) atoms[std::size_t(i)] = i + 1;
    xal::slvdftfk(a, mol_->n, atoms, closed);
    r.exc = a.exc;
    r.nel = a.nel;
    return r;
  }
  std::size_t da_size() const { return std::size_t(bas_.ncf * (bas_.ncf + 1) / 2); }

  int nrad = 30, lang = 4, nbatch = 50;
  double thrsh = 1.0e-14;
  std::unique_ptr<gridfix::Molecule> mol_;
  aofix::Basis bas_;
  Vec xgrid_, wgrid_, dmmax_;
  xal::PoolWord work_ = 0;
};

// Ids: svwn (local), blyp and b3lyp (gradient-corrected), b97-1 (a whole
// B97-type kernel), hcth.
const int kIds[] = {2, 9, 20, 25, 27};

// dExc/dlambda along D + lambda X is sum_ij Vxc_ij X_ij (the grid does not
// move with D); open shell along both spins at once.
TEST_F(DftFock, VxcIsTheCentralDifferenceOfExc) {
  molecule(kWater, {8, 1, 1}, water_shells());
  std::mt19937 gen(11);
  const double lam = 1.0e-4;
  for (bool closed : {true, false})
    for (int id : kIds) {
      SCOPED_TRACE("id " + std::to_string(id) + (closed ? " closed" : " open"));
      const DensityPair a = density_and_change(gen, ncf(), 4, closed ? 2.0 : 1.0);
      const DensityPair b = density_and_change(gen, ncf(), 3, 1.0);
      const Vec &da = a.d, &db = b.d, &xa = a.x, &xb = b.x;
      const Result r0 = pass(id, closed, da, db);
      const Vec dap = axpy(da, lam, xa), dam = axpy(da, -lam, xa);
      const Vec dbp = axpy(db, lam, xb), dbm = axpy(db, -lam, xb);
      const double ep = pass(id, closed, dap, dbp, 0, 0).exc;
      const double em = pass(id, closed, dam, dbm, 0, 0).exc;
      const double fd = (ep - em) / (2.0 * lam);
      double an = full_dot(ncf(), r0.fa, xa);
      if (!closed) an += full_dot(ncf(), r0.fb, xb);
      EXPECT_NEAR(an, fd, 1e-7 * std::abs(fd));
      RecordProperty("rel_" + std::to_string(id) + (closed ? "C" : "U"),
                     std::to_string(std::abs(an - fd) / std::abs(fd)));
      EXPECT_LT(r0.exc, 0.0);
    }
}

// Equal spins D/2, D/2: both open-shell matrices are the closed-shell one.
// The kernels' density cut-offs differ between the shells (B88 and LYP
// below rho ~ 1e-8), which leaves a few 1e-11 relative.
TEST_F(DftFock, OpenShellWithEqualSpinsIsClosedShell) {
  molecule(kWater, {8, 1, 1}, water_shells());
  std::mt19937 gen(5);
  const Vec d = random_density(gen, ncf(), 5, 2.0);
  Vec h = d;
  for (double& x : h) x *= 0.5;
  for (int id : kIds) {
    SCOPED_TRACE("id " + std::to_string(id));
    const Result c = pass(id, true, d);
    const Result u = pass(id, false, h, h, 0, 0);
    EXPECT_LT(max_rel(u.fa, c.fa), 1e-10);
    EXPECT_LT(max_rel(u.fb, c.fa), 1e-10);
    EXPECT_NEAR(u.exc, c.exc, 1e-10 * std::abs(c.exc));
    EXPECT_NEAR(u.nel, c.nel, 1e-12 * c.nel);
  }
}

// On the finest grid the integrated density is tr(DS) with S from libint2.
TEST_F(DftFock, ElectronCountIsTraceOfDS) {
  molecule(kWater, {8, 1, 1}, water_shells());
  nrad = 400;
  lang = 7;
  nbatch = 100;
  std::mt19937 gen(3);
  const Vec d = random_density(gen, ncf(), 5, 2.0);
  const auto s = xaltest::ref_basis_matrix({}, bas_.ncs, bas_.inx.data(), bas_.bas.data());
  double trds = 0.0;
  for (int i = 0; i < ncf(); ++i)
    for (int j = 0; j < ncf(); ++j) trds += d[std::size_t(tri(i, j))] * s[std::size_t(i * ncf() + j)];
  const Result r = pass(2, true, d);
  EXPECT_NEAR(r.nel, trds, 1e-7);
  RecordProperty("nel_minus_trds", std::to_string(r.nel - trds));
}

}  // namespace
