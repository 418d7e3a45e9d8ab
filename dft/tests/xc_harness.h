// A molecule with its basis and grids for the tests of the exchange-
// correlation derivatives: the energy and Fock matrix of the landed Fock
// driver (DFTFockC/U) on a grid made at a geometry or read back from the
// grid files of an earlier pass (the grid held fixed while the basis
// moves), and the gradient of the gradient drivers (DFTGradC/U) assembled
// as GRADMAIN does.
//
// Coordinates (3, N) in bohr; densities packed lower triangles by rows;
// gradients (3, N), the derivative of Exc.
#pragma once
#include <memory>
#include <numeric>
#include <vector>

#include "dft/dftcphf.h"
#include "dft/dftfock.h"
#include "dft/dftgrad.h"
#include "dft/gridfile.h"
#include "dft/tests/ao_fixture.h"
#include "dft/tests/dens_fixture.h"
#include "dft/tests/grid_fixture.h"
#include "dft/xcfunset.h"
#include "dft/xcgrad.h"
#include "framework/depot.h"
#include "framework/keys.h"
#include "framework/pool.h"
#include "tests/support/xaltest.h"

namespace xch {

using Vec = std::vector<double>;

struct GridSettings {
  int nrad = 30, lang = 4, nbatch = 50, iprint = 0;
  double thrsh = 1.0e-14, factor = 1.0;
};

// The grid settings, tables and buffers and the basis, which the arguments
// of the Fock, gradient and CPHF drivers name alike.
template <class Args>
void fill_grid_basis(Args& a, const GridSettings& g, const gridfix::Molecule& m,
                     const aofix::Basis& b, Vec& xgrid, Vec& wgrid) {
  a.iprint = g.iprint;
  a.nrad = g.nrad;
  a.lang = g.lang;
  a.factor = g.factor;
  a.nbatch = g.nbatch;
  a.rdist = m.rdist.data();
  a.aij = m.aij.data();
  a.xleb = m.xleb.data();
  a.wleb = m.wleb.data();
  a.xgrid = xgrid.data();
  a.wgrid = wgrid.data();
  a.thrsh = g.thrsh;
  a.ncf = b.ncf;
  a.ncs = b.ncs;
  a.basdat = b.bas.data();
  a.inx = b.inx.data();
  a.prinorm = b.prinorm.data();
  a.expmin = b.expmin.data();
}

// And the functional, molecule (coordinates x) and densities (db null for
// a closed shell) of the Fock and gradient drivers.
template <class Args>
void fill_common(Args& a, int ifun, const GridSettings& g, const gridfix::Molecule& m,
                 const Vec& x, const aofix::Basis& b, Vec& xgrid, Vec& wgrid, const Vec& da,
                 const Vec* db) {
  fill_grid_basis(a, g, m, b, xgrid, wgrid);
  a.ifun = ifun;
  a.natoms = m.n;
  a.xnuc = x.data();
  a.ian = m.ian.data();
  a.d = da.data();
  a.db = db ? db->data() : nullptr;
}

class XcHarness : public GridSettings {
 public:
  struct Fock {
    Vec fa, fb;
    double exc = 0.0, nel = 0.0;
  };

  void molecule(const Vec& xc, std::vector<int> ian, const std::vector<aofix::Shell>& shells) {
    xc_ = xc;
    ian_ = std::move(ian);
    shells_ = shells;
    mol_ = std::make_unique<gridfix::Molecule>(xc_, ian_);
    bas_ = aofix::make_basis(shells_, xc_);
    xgrid_.assign(3 * std::size_t(xal::kMaxGridPts), 0.0);
    wgrid_.assign(xal::kMaxGridPts, 0.0);
    nfa_.assign(ian_.size(), 0);
    for (int s = 0; s < bas_.ncs; ++s) {
      const int* e = bas_.inx.data() + 12 * s;
      nfa_[std::size_t(e[1] - 1)] += e[9] - e[10];
    }
  }
  int ncf() const { return bas_.ncf; }
  int natoms() const { return int(ian_.size()); }
  const Vec& coords() const { return xc_; }
  const aofix::Basis& basis() const { return bas_; }
  std::size_t ntri() const { return std::size_t(bas_.ncf) * (bas_.ncf + 1) / 2; }
  std::vector<int> all_atoms() const {
    std::vector<int> a(ian_.size());
    std::iota(a.begin(), a.end(), 1);
    return a;
  }

  // DFTFockC/U over `atoms` (one pass). make_grid: the grids are made at
  // geometry `at` (the molecule's when empty), the basis sits there too,
  // and the grid files are written; otherwise the grids are read from the
  // files and only the basis sits at `at`.
  Fock fock(int ifun, bool closed, const Vec& da, const Vec& db, const std::vector<int>& atoms,
            bool make_grid, const Vec& at = {}) {
    const Vec& x = at.empty() ? xc_ : at;
    gridfix::Molecule m(x, ian_);
    double xfac = 0.0;
    xal::XCFunSet(0, 6, ifun, xfac);
    xal::DFTFockArgs a;
    fill_common(a, ifun, *this, m, x, bas_, xgrid_, wgrid_, da, closed ? nullptr : &db);
    dmmax_.assign(std::size_t(bas_.ncf), 1.0);
    a.dmmax = dmmax_.data();
    a.nwork = xal::dftfock_words(ifun, closed, bas_.ncf, nbatch) + 3 * natoms();
    a.work = work();
    a.mkgrid = make_grid ? 1 : 0;
    Fock r;
    r.fa.assign(ntri(), 0.0);
    if (!closed) r.fb.assign(ntri(), 0.0);
    a.f = r.fa.data();
    a.fb = closed ? nullptr : r.fb.data();
    int flag = 1;
    for (std::size_t i = 0; i < atoms.size(); ++i) {
      if (i > 0) flag = i + 1 == atoms.size() ? -1 : 0;
      if (closed)
        xal::DFTFockC(a, atoms[i], flag);
      else
        xal::DFTFockU(a, atoms[i], flag);
    }
    r.exc = a.exc;
    r.nel = a.nel;
    return r;
  }

  // The gradient drivers over `atoms` at the molecule's geometry (grids
  // made there), weight 0 or 1; G as GRADMAIN assembles it.
  struct Grad {
    Vec g;
    double nel = 0.0;
  };
  Grad grad(int ifun, bool closed, const Vec& da, const Vec& db, int weight,
            const std::vector<int>& atoms) {
    double xfac = 0.0;
    xal::XCFunSet(0, 6, ifun, xfac);
    const std::size_t n2 = std::size_t(bas_.ncf) * bas_.ncf;
    for (Vec* m : {&x_, &y_, &z_, &xb_, &yb_, &zb_}) m->assign(n2, 0.0);
    const std::size_t n3 = 3 * ian_.size();
    wk_.assign(n3, 0.0);
    Grad r;
    r.g.assign(n3, 0.0);
    xal::DFTGradArgs a = grad_args(ifun, closed, da, db, weight);
    a.g = r.g.data();
    int flag = 1;
    for (std::size_t i = 0; i < atoms.size(); ++i) {
      if (i > 0) flag = i + 1 == atoms.size() ? -1 : 0;
      if (closed)
        xal::DFTGradC(a, atoms[i], flag);
      else
        xal::DFTGradU(a, atoms[i], flag);
    }
    if (weight == 0)
      xal::XCGradContract(natoms(), bas_.ncf, nfa_.data(), 0, da.data(), x_.data(), y_.data(),
                          z_.data(), closed ? nullptr : db.data(), xb_.data(), yb_.data(),
                          zb_.data(), r.g.data());
    r.nel = a.nel;
    return r;
  }

  // The arguments of the gradient drivers (a.g to be set by the caller).
  xal::DFTGradArgs grad_args(int ifun, bool closed, const Vec& da, const Vec& db, int weight) {
    xal::DFTGradArgs a;
    fill_common(a, ifun, *this, *mol_, xc_, bas_, xgrid_, wgrid_, da, closed ? nullptr : &db);
    a.rmin = mol_->rmin.data();
    a.weight = weight;
    a.nfa = nfa_.data();
    a.nwork = xal::dftgrad_words(ifun, closed, bas_.ncf, nbatch, natoms(), weight) +
              3 * natoms() + 4 * xal::PoolWord(nbatch) * bas_.ncf;
    a.work = work();
    a.x = x_.data();
    a.y = y_.data();
    a.z = z_.data();
    a.xb = xb_.data();
    a.yb = yb_.data();
    a.zb = zb_.data();
    a.wk = wk_.data();
    return a;
  }

  // DFTCphfC/U over all atoms: D1 (open: alpha, beta) of npass groups with
  // nact active, F1 added to (sized by the caller); newgrid for the first
  // atom's flag (the grid files are written, or read when clear).
  struct Cphf {
    int npass = 0, nact = 0, newgrid = 1;
    const Vec *d1 = nullptr, *d1b = nullptr;
    Vec *f1 = nullptr, *f1b = nullptr;
  };
  void cphf(int ifun, bool closed, const Vec& pa, const Vec& pb, const Cphf& c) {
    double xfac = 0.0;
    xal::XCFunSet(0, 6, ifun, xfac);
    xal::DFTCphfArgs a;
    a.ifun = ifun;
    a.nat = natoms();
    a.npass = c.npass;
    a.nact = c.nact;
    a.xbas = xc_.data();
    a.xnuc = xc_.data();
    a.ian = ian_.data();
    fill_grid_basis(a, *this, *mol_, bas_, xgrid_, wgrid_);
    a.rmin = mol_->rmin.data();
    a.maxpts = xal::kMaxGridPts;
    a.p = pa.data();
    a.pb = closed ? nullptr : pb.data();
    a.d1 = c.d1->data();
    a.d1b = closed ? nullptr : c.d1b->data();
    const int l = 3 * c.npass;
    dhat_.assign(std::size_t(bas_.ncf), 0.0);
    for (const Vec* d : {c.d1, closed ? nullptr : c.d1b}) {
      if (!d) continue;
      for (int i = 0; i < bas_.ncf; ++i)
        for (int j = 0; j < bas_.ncf; ++j)
          for (int k = 0; k < 3 * c.nact; ++k) {
            const double v = std::abs((*d)[std::size_t(l * dftfix::tri(i, j) + k)]);
            dhat_[std::size_t(i)] = std::max(dhat_[std::size_t(i)], v);
          }
    }
    a.dhat = dhat_.data();
    a.nwork = xal::dftcphf_words(ifun, closed, bas_.ncf, nbatch, c.npass) + 3 * natoms();
    a.work = work();
    a.f1 = c.f1->data();
    a.f1b = closed ? nullptr : c.f1b->data();
    a.newgrid = c.newgrid;
    int flag = 1;
    for (int atom = 1; atom <= natoms(); ++atom) {
      if (atom > 1) flag = atom == natoms() ? -1 : 0;
      if (closed)
        xal::DFTCphfC(a, atom, flag);
      else
        xal::DFTCphfU(a, atom, flag);
    }
  }

  // The coordinates with atom `atom` (from 1) moved by h along c (0..2).
  Vec moved(int atom, int c, double h) const {
    Vec x = xc_;
    x[std::size_t(3 * (atom - 1) + c)] += h;
    return x;
  }


 private:
  xal::PoolWord work() {
    if (work_ == 0) xal::getmem(kWork, work_);
    return work_;
  }
  static constexpr xal::PoolWord kWork = 600000;
  Vec xc_;
  std::vector<int> ian_, nfa_;
  std::vector<aofix::Shell> shells_;
  std::unique_ptr<gridfix::Molecule> mol_;
  aofix::Basis bas_;
  Vec xgrid_, wgrid_, dmmax_, dhat_, x_, y_, z_, xb_, yb_, zb_, wk_;
  xal::PoolWord work_ = 0;
};

// A fresh job with the scratch prefix, a pool and the harness on water in
// the small basis of tests/dens_fixture.h.
class WaterJob : public xaltest::FreshJob {
 protected:
  void SetUp() override {
    FreshJob::SetUp();
    xal::setchval(xal::key::scrf, (dir / "job").string());
    xaltest::alloc_pool(3000000);
    h.molecule(dftfix::kWater, {8, 1, 1}, dftfix::water_shells());
  }
  XcHarness h;
};

}  // namespace xch
