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
#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>
#include <vector>

#include "dft/dftcphf.h"
#include "dft/dftfock.h"
#include "dft/dfthess.h"
#include "dft/hesblocks.h"
#include "dft/aosort.h"
#include "dft/aoval.h"
#include "dft/densf.h"
#include "dft/rhofock.h"
#include "dft/xcpot.h"
#include "framework/linalg.h"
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

// The symmetry of the Hessian drivers' grids (nsym 0: none).
struct HessSym {
  int nsym = 0, ngener = 0;
  std::vector<int> codes, images;  // codes (nsym), images (N, nsym) by columns
};

// The basis-function images of a Cartesian basis under an Abelian
// operation (codes of molecule/symmetrise.h): image function and sign.
struct Images {
  std::vector<int> fn;
  std::vector<double> sign;
};
inline Images function_images(const aofix::Basis& b, const std::vector<int>& atom_img, int code) {
  static const int kPow[10][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {2, 0, 0},
                                  {0, 2, 0}, {0, 0, 2}, {1, 1, 0}, {1, 0, 1}, {0, 1, 1}};
  const double sx = code == 1 || code == 4 || code == 5 || code == 7 ? -1 : 1;
  const double sy = code == 2 || code == 4 || code == 6 || code == 7 ? -1 : 1;
  const double sz = code == 3 || code == 5 || code == 6 || code == 7 ? -1 : 1;
  Images im{std::vector<int>(std::size_t(b.ncf)), std::vector<double>(std::size_t(b.ncf))};
  // The shells of each atom in order: a shell's image is the shell of the
  // same place on the image atom.
  std::vector<std::vector<int>> per_atom(16);
  for (int s = 0; s < b.ncs; ++s) per_atom[std::size_t(b.inx[std::size_t(12 * s + 1)])].push_back(s);
  for (int s = 0; s < b.ncs; ++s) {
    const int* e = &b.inx[std::size_t(12 * s)];
    const int atom = e[1], type = e[11];
    const auto& mine = per_atom[std::size_t(atom)];
    const int place = int(std::find(mine.begin(), mine.end(), s) - mine.begin());
    const int t = per_atom[std::size_t(atom_img[std::size_t(atom - 1)])][std::size_t(place)];
    const int* f = &b.inx[std::size_t(12 * t)];
    for (int c = 0; c < e[9] - e[10]; ++c) {
      const int comp = type == 1 ? 0 : type == 2 ? 1 + c : 4 + c;  // s; x, y, z; d6
      const int* pw = kPow[comp];
      im.fn[std::size_t(e[10] + c)] = f[10] + c;
      im.sign[std::size_t(e[10] + c)] = std::pow(sx, pw[0]) * std::pow(sy, pw[1]) * std::pow(sz, pw[2]);
    }
  }
  return im;
}

// The group average of a packed density (identity and the operations).
inline Vec symmetrise(const aofix::Basis& b, const Vec& p, const HessSym& sym, int natoms) {
  const int n = b.ncf;
  Vec out = p;
  for (int s = 0; s < sym.nsym; ++s) {
    std::vector<int> img(sym.images.begin() + s * natoms, sym.images.begin() + (s + 1) * natoms);
    const Images im = function_images(b, img, sym.codes[std::size_t(s)]);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j <= i; ++j)
        out[std::size_t(dftfix::tri(i, j))] += im.sign[std::size_t(i)] * im.sign[std::size_t(j)] *
                                      p[std::size_t(dftfix::tri(im.fn[std::size_t(i)], im.fn[std::size_t(j)]))];
  }
  for (double& x : out) x /= double(sym.nsym + 1);
  return out;
}

// The symmetry table of the function images (7, ncf): the signed 1-based
// image of function k under operation s at s + 7 (k - 1), rows past nsym 0.
inline std::vector<int> function_table(const aofix::Basis& b, const HessSym& sym, int natoms) {
  std::vector<int> t(7 * std::size_t(b.ncf), 0);
  for (int s = 0; s < sym.nsym; ++s) {
    std::vector<int> img(sym.images.begin() + s * natoms, sym.images.begin() + (s + 1) * natoms);
    const Images im = function_images(b, img, sym.codes[std::size_t(s)]);
    for (int k = 0; k < b.ncf; ++k)
      t[std::size_t(s + 7 * k)] = int(im.sign[std::size_t(k)]) * (im.fn[std::size_t(k)] + 1);
  }
  return t;
}

class XcHarness : public GridSettings {
 public:
  struct Fock {
    Vec fa, fb;
    double exc = 0.0, nel = 0.0;
  };

  // normalise: the shells' coefficients are raw (else as the basis module
  // leaves them).
  void molecule(const Vec& xc, std::vector<int> ian, const std::vector<aofix::Shell>& shells,
                bool normalise = true) {
    xc_ = xc;
    ian_ = std::move(ian);
    shells_ = shells;
    normalise_ = normalise;
    mol_ = std::make_unique<gridfix::Molecule>(xc_, ian_);
    bas_ = aofix::make_basis(shells_, xc_, normalise_);
    xgrid_.assign(3 * std::size_t(xal::kMaxGridPts), 0.0);
    wgrid_.assign(xal::kMaxGridPts, 0.0);
    nfa_.assign(ian_.size(), 0);
    for (int s = 0; s < bas_.ncs; ++s) {
      const int* e = bas_.inx.data() + 12 * s;
      nfa_[std::size_t(e[1] - 1)] += e[9] - e[10];
    }
  }
  // The same molecule, basis and grids at coordinates x.
  void move_to(const Vec& x) {
    std::vector<int> z = ian_;
    std::vector<aofix::Shell> sh = shells_;
    molecule(x, std::move(z), sh, normalise_);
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
    const std::size_t n3 = 3 * ian_.size();
    q_.assign(n3, 0.0);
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
    a.q = q_.data();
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

  // The gradient at fixed grids (read from the grid files of an earlier
  // pass) with the basis at `at`, assembled as GRADMAIN does with weight 0:
  // the batch routines of the gradient driver over the stored points.
  Vec fixed_grid_gradient(int ifun, bool closed, const Vec& da, const Vec& db, const Vec& at) {
    double xfac = 0.0;
    xal::XCFunSet(0, 6, ifun, xfac);
    const int ncf = bas_.ncf, nb = nbatch;
    const bool gga = ifun > 3;
    const std::size_t o = std::size_t(nb) * std::size_t(ncf);
    Vec val(o), grd(3 * o), der2(6 * o), vmax(static_cast<std::size_t>(nb)), ra(nb), rb(nb), va(nb), vb(nb),
        gra(3 * std::size_t(nb)), grb(3 * std::size_t(nb)), vga(3 * std::size_t(nb)),
        vgb(3 * std::size_t(nb)), tot(nb);
    std::vector<int> idx(o), ipt(std::size_t(nb) + 1), keep(nb);
    Vec g(3 * std::size_t(natoms()), 0.0);
    const double thint = 0.1 * std::sqrt(thrsh), cut = -std::log(thrsh);
    double exc = 0.0, nel = 0.0;
    for (int atom = 1; atom <= natoms(); ++atom) {
      int npts = 0;
      xal::RdGRID(xal::AtomFileName("grid", atom), npts, xgrid_, wgrid_);
      for (int k = 0; k < npts; k += nb) {
        const int np = std::min(npts - k, nb);
        const double* xg = xgrid_.data() + 3 * std::size_t(k);
        const double* wt = wgrid_.data() + k;
        std::fill(val.begin(), val.end(), 0.0);
        std::fill(grd.begin(), grd.end(), 0.0);
        std::fill(der2.begin(), der2.end(), 0.0);
        xal::AODer2(np, bas_.ncs, ncf, xg, at.data(), bas_.prinorm.data(), bas_.bas.data(),
                    bas_.inx.data(), cut, bas_.expmin.data(), val.data(), grd.data(), der2.data());
        xal::AOSortD2(np, ncf, thint, val.data(), grd.data(), der2.data(), ipt.data(), idx.data(),
                      val.data(), grd.data(), der2.data(), vmax.data());
        int nk = 0;
        if (closed) {
          xal::RhoPtC(np, ncf, ipt.data(), da.data(), val.data(), idx.data(), ra.data());
          xal::DRhoPtC(np, ncf, thrsh, ipt.data(), da.data(), val.data(), grd.data(), idx.data(),
                       ra.data(), gra.data());
          xal::XCPotC(ifun, np, thrsh, 0, ra.data(), gra.data(), wt, va.data(), vga.data(), exc, nel,
                      vmax.data());
          xal::XCPotFC(ifun, 0, np, thint, 0, va.data(), vga.data(), va.data(), vga.data(),
                       keep.data(), nk);
          xal::XCGradC(ifun, nk, ncf, ipt.data(), thrsh, wt, va.data(), gga ? vga.data() : nullptr,
                       val.data(), grd.data(), der2.data(), idx.data(), keep.data(), da.data(),
                       natoms(), nfa_.data(), g.data());
        } else {
          xal::RhoPtU(np, ncf, ipt.data(), da.data(), db.data(), val.data(), idx.data(), ra.data(),
                      rb.data());
          xal::vecadd3(np, ra.data(), rb.data(), tot.data());
          xal::DRhoPtU(np, ncf, thrsh, ipt.data(), da.data(), db.data(), val.data(), grd.data(),
                       idx.data(), tot.data(), gra.data(), grb.data());
          xal::XCPotU(ifun, np, thrsh, ra.data(), rb.data(), gra.data(), grb.data(), wt, va.data(),
                      vb.data(), vga.data(), vgb.data(), exc, nel, vmax.data());
          xal::XCPotFU(ifun, 0, np, thint, 0, va.data(), vb.data(), vga.data(), vgb.data(),
                       va.data(), vb.data(), vga.data(), vgb.data(), keep.data(), nk);
          xal::XCGradU(ifun, nk, ncf, ipt.data(), thrsh, wt, va.data(), vb.data(),
                       gga ? vga.data() : nullptr, gga ? vgb.data() : nullptr, val.data(), grd.data(),
                       der2.data(), idx.data(), keep.data(), da.data(), db.data(), natoms(),
                       nfa_.data(), g.data());
        }
      }
    }
    return g;
  }

  // The Hessian drivers over the passes (first, last) and the grid atoms
  // `atoms`; the symmetry of the grids (nsym 0: none). HesXC summed over
  // the passes (its blocks below the diagonal start at `below` and are not
  // to change), FdXC of all atoms (3, N, npair) from the passes.
  struct Hess {
    Vec hes, fd, fdb;
    double nel = 0.0;
  };
  Hess hess(int ifun, bool closed, const Vec& pa, const Vec& pb,
            const std::vector<std::pair<int, int>>& passes, const std::vector<int>& atoms,
            int wghtd = 0, const HessSym& sym = HessSym(), double below = 0.0) {
    const int n = natoms();
    const std::size_t npair = ntri(), n3 = 3 * std::size_t(n);
    Hess r;
    r.hes.assign(n3 * n3, 0.0);
    for (std::size_t c = 0; c < n3; ++c)
      for (std::size_t q = c + 1; q < n3; ++q)
        if (q / 3 > c / 3) r.hes[q + n3 * c] = below;
    r.fd.assign(n3 * npair, 0.0);
    if (!closed) r.fdb.assign(n3 * npair, 0.0);
    xal::DFTHessArgs a = hess_args(ifun, closed, pa, pb, wghtd, sym);
    a.hesxc = r.hes.data();
    for (const auto& [first, last] : passes) {
      const std::size_t nc = std::size_t(last - first + 1);
      Vec fa(3 * nc * npair, 0.0), fb(closed ? 0 : fa.size(), 0.0);
      a.first = first;
      a.last = last;
      a.fdxc = fa.data();
      a.fdxcb = closed ? nullptr : fb.data();
      int flag = 1;
      for (std::size_t i = 0; i < atoms.size(); ++i) {
        if (i > 0) flag = i + 1 == atoms.size() ? -1 : 0;
        if (closed)
          xal::DFTHessC(a, atoms[i], flag);
        else
          xal::DFTHessU(a, atoms[i], flag);
      }
      for (std::size_t p = 0; p < npair; ++p)
        for (std::size_t at = 0; at < nc; ++at)
          for (int c = 0; c < 3; ++c) {
            r.fd[c + 3 * (std::size_t(first - 1) + at) + n3 * p] = fa[c + 3 * (at + nc * p)];
            if (!closed) r.fdb[c + 3 * (std::size_t(first - 1) + at) + n3 * p] = fb[c + 3 * (at + nc * p)];
          }
    }
    r.nel = a.nel;
    return r;
  }

  // The arguments of the Hessian drivers (the pass, FdXC and HesXC to be
  // set by the caller); the map and the row bounds kept in the harness.
  xal::DFTHessArgs hess_args(int ifun, bool closed, const Vec& pa, const Vec& pb, int wghtd,
                             const HessSym& sym) {
    double xfac = 0.0;
    xal::XCFunSet(0, 6, ifun, xfac);
    const int n = natoms(), ncf = bas_.ncf;
    atmap_.assign(std::size_t(ncf), 0);
    xal::BasAtMap(ncf, bas_.ncs, bas_.inx.data(), atmap_.data());
    rowb_.assign(std::size_t(ncf), 0.0);
    for (int i = 0; i < ncf; ++i)
      for (int j = 0; j < ncf; ++j) {
        double m = std::abs(pa[std::size_t(dftfix::tri(i, j))]);
        if (!closed) m = std::max(m, std::abs(pb[std::size_t(dftfix::tri(i, j))]));
        rowb_[std::size_t(i)] = std::max(rowb_[std::size_t(i)], m);
      }
    xal::DFTHessArgs a;
    fill_grid_basis(a, *this, *mol_, bas_, xgrid_, wgrid_);
    a.ifun = ifun;
    a.natoms = n;
    a.xnuc = xc_.data();
    a.ian = ian_.data();
    a.nsym = sym.nsym;
    a.ngener = sym.ngener;
    a.nsyo = sym.codes.data();
    a.nupr = sym.images.data();
    a.rmin = mol_->rmin.data();
    a.wghtd = wghtd;
    a.atmap = atmap_.data();
    a.p = pa.data();
    a.pb = closed ? nullptr : pb.data();
    a.rowb = rowb_.data();
    a.nwork = xal::dfthess_words(ifun, closed, ncf, nbatch, n, wghtd) + 3 * n;
    a.work = work();
    return a;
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
  static constexpr xal::PoolWord kWork = 1500000;
  Vec xc_;
  std::vector<int> ian_, nfa_;
  std::vector<aofix::Shell> shells_;
  bool normalise_ = true;
  std::unique_ptr<gridfix::Molecule> mol_;
  aofix::Basis bas_;
  Vec xgrid_, wgrid_, dmmax_, dhat_, q_, wk_, rowb_;
  std::vector<int> atmap_;
  xal::PoolWord work_ = 0;
};

// Four-point central difference (steps -2h, -h, h, 2h) of f(x) along
// coordinate c (0..2) of atom b (from 1).
template <class F>
Vec central_difference(const XcHarness& h, int b, int c, double step, F&& f) {
  const double st[4] = {-2, -1, 1, 2}, co[4] = {1, -8, 8, -1};
  Vec s;
  for (int k = 0; k < 4; ++k) {
    const Vec v = f(h.moved(b, c, st[k] * step));
    if (s.empty()) s.assign(v.size(), 0.0);
    for (std::size_t i = 0; i < v.size(); ++i) s[i] += co[k] * v[i] / (12.0 * step);
  }
  return s;
}

// The whole exchange-correlation step with the weight derivatives at fixed
// densities (pb empty: closed shell), one pass over all atoms: blocks
// B >= A of HesXC against differences of the weighted gradient, the grids
// moving with their atoms, and FdXC (alpha, beta) against those of Vxc with
// the grids made at the displaced geometry. The largest deviations relative
// to the largest HesXC and FdXC elements, and the largest block-row sum
// relative to the largest HesXC element.
struct WeightedCheck {
  double hes = 0.0, fd = 0.0, rowsum = 0.0;
};
inline WeightedCheck weighted_check(XcHarness& h, int id, bool closed, const Vec& pa, const Vec& pb,
                                    double step) {
  const int n = h.natoms(), n3 = 3 * n;
  const Vec x0 = h.coords();
  const auto all = h.all_atoms();
  const auto r = h.hess(id, closed, pa, pb, {{1, n}}, all, 1);
  double hm = 0.0, fm = 0.0;
  for (double x : r.hes) hm = std::max(hm, std::abs(x));
  for (double x : r.fd) fm = std::max(fm, std::abs(x));
  WeightedCheck w;
  for (int row = 0; row < n3; ++row) {
    double sum = 0.0;
    for (int bb = 0; bb < n; ++bb) {
      const int c0 = 3 * bb + row % 3;
      sum += row / 3 <= bb ? r.hes[std::size_t(row + n3 * c0)] : r.hes[std::size_t(c0 + n3 * row)];
    }
    w.rowsum = std::max(w.rowsum, std::abs(sum) / hm);
  }
  const std::size_t np = h.ntri();
  for (int bb = 1; bb <= n; ++bb)
    for (int c = 0; c < 3; ++c) {
      const Vec dg = central_difference(h, bb, c, step, [&](const Vec& x) {
        h.move_to(x);
        Vec g = h.grad(id, closed, pa, pb, 1, all).g;
        h.move_to(x0);
        return g;
      });
      const int col = 3 * (bb - 1) + c;
      for (int row = 0; row < 3 * bb; ++row)
        w.hes = std::max(w.hes, std::abs(r.hes[std::size_t(row + n3 * col)] - dg[std::size_t(row)]));
      const Vec dv = central_difference(h, bb, c, step, [&](const Vec& x) {
        const auto f = h.fock(id, closed, pa, pb, all, true, x);
        Vec v = f.fa;
        v.insert(v.end(), f.fb.begin(), f.fb.end());
        return v;
      });
      for (std::size_t p = 0; p < np; ++p) {
        const std::size_t at = std::size_t(col) + std::size_t(n3) * p;
        w.fd = std::max(w.fd, std::abs(r.fd[at] - dv[p]));
        if (!closed) w.fd = std::max(w.fd, std::abs(r.fdb[at] - dv[np + p]));
      }
    }
  w.hes /= hm;
  w.fd /= fm;
  return w;
}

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
