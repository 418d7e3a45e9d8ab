// One batch of a grid atom's points for the weight-derivative Hessian
// kernels (dft/dfthess.h): water in the small s, p, d basis, random
// densities, points rigid on the grid atom while the other atoms move
// their functions and weights. Weights: a smooth model w = w0 exp(-k sum
// over the other atoms |r - R_B|^2) with analytic derivatives, or w0
// times the Becke share with HessWT2 / HessWT1. The references are
// E = sum w F(rho) (XCPotC/U) and the Vxc matrix (XCFockC/U) of the same
// points at a displaced geometry.
#pragma once
#include <cmath>
#include <random>
#include <vector>

#include "dft/aosort.h"
#include "dft/aoval.h"
#include "dft/becke.h"
#include "dft/dfthess.h"
#include "dft/hesblocks.h"
#include "dft/hesswt.h"
#include "dft/rhofock.h"
#include "dft/xcfock.h"
#include "dft/xcfunset.h"
#include "dft/xckern.h"
#include "dft/xcpot.h"
#include "dft/tests/ao_fixture.h"
#include "dft/tests/dens_fixture.h"
#include "dft/tests/grid_fixture.h"
#include "framework/linalg.h"

namespace wkern {

using Vec = std::vector<double>;

// Both weights() and prepare() branch on this choice, and the two must stay in step: one gives the
// weight at any geometry, the other its derivatives at the reference geometry.
enum class Weights { Model, Becke };
// Enters the exponential in weights() and, as 2 kKappa, both derivatives in prepare(), so a new
// value needs no other change.
constexpr double kKappa = 0.08;  // the model weight's exponent

struct BatchSetup {
  int ifun = 2;
  bool closed = true;
  int gc = 2;  // grid atom, from 1
  Weights wt = Weights::Model;
  // Reaches only the kernel under test, through run_with(); prepare() and reference() use 1e-30 or
  // 0 instead.
  double thrsh = 1.0e-15;
  int npts = 80;
  unsigned seed = 7;
  // Acts only for an open shell without equal_spins, which is tested first.
  bool zero_beta = false;
  bool equal_spins = false;  // open shell: D alpha = D beta (the closed D / 2)
};

// The constructor fixes the densities, points and base weights. Everything that depends on them is
// rebuilt by prepare() before each kernel call, while reference() works in local arrays and
// changes nothing here.
class Batch {
 public:
  explicit Batch(const BatchSetup& s) : s_(s) {
    x0_ = dftfix::kWater;
    ian_ = {8, 1, 1};
    n_ = 3;
    bas_ = aofix::make_basis(dftfix::water_shells(), x0_);
    ncf_ = bas_.ncf;
    // One seeded generator serves the densities first and the points after them, so a change in
    // the order of draws changes the points for a given seed.
    std::mt19937 gen(s.seed);
    pa_ = dftfix::random_density(gen, ncf_, 4, s.closed ? 2.0 : 1.0);
    if (!s.closed && s.equal_spins) {
      pb_ = pa_;
    } else if (!s.closed) {
      pb_ = dftfix::random_density(gen, ncf_, 3, 1.0);
      // Beta is zeroed after it is drawn, so the points below are the same with and without
      // zero_beta.
      if (s.zero_beta) std::fill(pb_.begin(), pb_.end(), 0.0);
    }
    std::uniform_real_distribution<double> u(-1.0, 1.0), r(0.25, 2.2), f(0.5, 1.5);
    const double* c = x0_.data() + 3 * (s.gc - 1);
    for (int p = 0; p < s.npts; ++p) {
      double d[3] = {u(gen), u(gen), u(gen)};
      // The added 1e-3 keeps the division finite for a direction near zero. It also shortens the
      // step a little: a drawn vector of length 0.999 puts the point at 0.999 rr from the atom.
      const double nd = std::hypot(d[0], d[1], d[2]) + 1e-3, rr = r(gen);
      for (int k = 0; k < 3; ++k) xg_.push_back(c[k] + rr * d[k] / nd);
      // Grows with the squared radius and is strictly positive, at least 0.05 * 0.5 * 0.25^2 =
      // 0.0016, which prepare() relies on when it divides by the model weight.
      w0_.push_back(0.05 * f(gen) * rr * rr);
    }
    atmap_.assign(std::size_t(ncf_), 0);
    xal::BasAtMap(ncf_, bas_.ncs, bas_.inx.data(), atmap_.data());
    // Row i gets the largest absolute density element over all j, and over both spins for an open
    // shell.
    rowb_.assign(std::size_t(ncf_), 0.0);
    for (int i = 0; i < ncf_; ++i)
      for (int j = 0; j < ncf_; ++j) {
        double m = std::abs(pa_[std::size_t(dftfix::tri(i, j))]);
        if (!s.closed) m = std::max(m, std::abs(pb_[std::size_t(dftfix::tri(i, j))]));
        rowb_[std::size_t(i)] = std::max(rowb_[std::size_t(i)], m);
      }
    double xfac = 0.0;
    // The functional is set before prepare() evaluates its kernel; neither run_with() nor
    // reference() sets it again.
    xal::XCFunSet(0, 6, s.ifun, xfac);
    prepare();
  }

  int natoms() const { return n_; }
  int ncf() const { return ncf_; }
  // Length of a packed triangle with its diagonal, 55 for 10 functions. The cast comes first so
  // that the product is not formed in int.
  std::size_t ntri() const { return std::size_t(ncf_) * (ncf_ + 1) / 2; }
  const BatchSetup& setup() const { return s_; }
  const Vec& coords() const { return x0_; }
  // Shifts one coordinate in a copy: atom counts from 1 and c from 0, so atom 2 with c = 1 changes
  // element 4. The points in xg_ do not follow, so a displaced grid atom would leave its points
  // behind.
  Vec moved(const Vec& x, int atom, int c, double h) const {
    Vec y = x;
    y[std::size_t(3 * (atom - 1) + c)] += h;
    return y;
  }

  // The weights of the points at geometry x.
  Vec weights(const Vec& x) const {
    Vec w(w0_.size());
    if (s_.wt == Weights::Model) {
      for (std::size_t p = 0; p < w.size(); ++p) {
        double e = 0.0;
        // The grid atom is left out of the sum, so the model weight does not depend on its
        // position and prepare() leaves its derivatives zero. A sum of 2 over the other atoms
        // gives the factor exp(-0.16), about 0.85.
        for (int b = 0; b < n_; ++b)
          if (b != s_.gc - 1)
            for (int k = 0; k < 3; ++k) e += std::pow(xg_[3 * p + k] - x[std::size_t(3 * b + k)], 2);
        w[p] = w0_[p] * std::exp(-kKappa * e);
      }
      return w;
    }
    // The molecule is built at x, so the Becke share follows the displaced atoms while w0_ stays
    // as drawn.
    gridfix::Molecule m(x, ian_);
    for (std::size_t p = 0; p < w.size(); ++p) w[p] = w0_[p] * m.weight(s_.gc, &xg_[3 * p]);
    return w;
  }

  // E = sum w F and the packed Vxc matrices (beta after alpha when open)
  // at geometry x, nothing screened.
  struct Ref {
    double e = 0.0;
    Vec v;
  };
  // Functions and weights are taken at x, but the density matrices and the points stay fixed.
  // Differences of these results therefore contain no response of the density matrix.
  Ref reference(const Vec& x) const {
    const int np = s_.npts;
    const std::size_t o = std::size_t(np) * std::size_t(ncf_);
    Vec val(o), grd(3 * o), vmax(np), ra(np), rb(np), tot(np), ga(3 * np), gb(3 * np), va(np),
        vb(np), vga(3 * np), vgb(3 * np), ed(np);
    std::vector<int> ipt(np + 1), idx(o), keep(np);
    xal::AOGrad(np, bas_.ncs, ncf_, xg_.data(), x.data(), bas_.prinorm.data(), bas_.bas.data(),
                bas_.inx.data(), 200.0, bas_.expmin.data(), val.data(), grd.data());
    xal::AOSortG(np, ncf_, 0.0, val.data(), grd.data(), ipt.data(), idx.data(), val.data(),
                 grd.data(), vmax.data());
    // Keep lists hold point numbers from 1; here each point is listed.
    for (int p = 0; p < np; ++p) keep[std::size_t(p)] = p + 1;
    const Vec w = weights(x);
    Ref r;
    r.v.assign(ntri() * (s_.closed ? 1 : 2), 0.0);
    double nel = 0.0;
    if (s_.closed) {
      xal::RhoPtC(np, ncf_, ipt.data(), pa_.data(), val.data(), idx.data(), ra.data());
      xal::DRhoPtC(np, ncf_, 0.0, ipt.data(), pa_.data(), val.data(), grd.data(), idx.data(),
                   ra.data(), ga.data());
      xal::XCPotC(s_.ifun, np, 1e-30, 0, ra.data(), ga.data(), w.data(), va.data(), vga.data(), r.e,
                  nel, ed.data());
      xal::XCFockC(s_.ifun, np, ncf_, ipt.data(), 0.0, w.data(), va.data(), vga.data(), val.data(),
                   grd.data(), idx.data(), keep.data(), r.v.data());
    } else {
      xal::RhoPtU(np, ncf_, ipt.data(), pa_.data(), pb_.data(), val.data(), idx.data(), ra.data(),
                  rb.data());
      // The gradient routine takes the total density, so the spin densities are added first.
      xal::vecadd3(np, ra.data(), rb.data(), tot.data());
      xal::DRhoPtU(np, ncf_, 0.0, ipt.data(), pa_.data(), pb_.data(), val.data(), grd.data(),
                   idx.data(), tot.data(), ga.data(), gb.data());
      xal::XCPotU(s_.ifun, np, 1e-30, ra.data(), rb.data(), ga.data(), gb.data(), w.data(),
                  va.data(), vb.data(), vga.data(), vgb.data(), r.e, nel, ed.data());
      xal::XCFockU(s_.ifun, np, ncf_, ipt.data(), 0.0, w.data(), va.data(), vb.data(), vga.data(),
                   vgb.data(), val.data(), grd.data(), idx.data(), keep.data(), r.v.data(),
                   r.v.data() + ntri());
    }
    return r;
  }

  // The kernel's results: HesXC (3N, 3N), FdXC (and FdXCB) of the pass
  // (3, last - first + 1, npair), the timers and WtD1 after the call.
  struct Out {
    Vec hes, fa, fb, wtd1;
    double tm[5];
  };
  // mode 1, 2 or 3 (the kernel of the table), pass first..last; hes and
  // fd start from `start` (to see what is left alone).
  Out run(int mode, int first, int last, double start = 0.0, int nk = -1) {
    return run_with(mode, first, last, start, nk, [](Batch&) {});
  }
  // Runs prepare() first, so nothing from an earlier edit or kernel call carries over, then
  // applies the edit. The fields nk, s1, s2 and thrsh of b_ are set after the edit and would
  // overwrite it; use the arguments or the setup for those.
  template <class Edit>
  Out run_with(int mode, int first, int last, double start, int nk, Edit&& edit) {
    prepare();
    edit(*this);
    const int n3 = 3 * n_;
    // Both ends count: atoms 2 to 3 give nc = 2.
    const std::size_t nc = std::size_t(last - first + 1);
    Out o;
    o.hes.assign(std::size_t(n3) * n3, start);
    o.fa.assign(3 * nc * ntri(), start);
    if (!s_.closed) o.fb.assign(o.fa.size(), start);
    // A nonzero start makes a time that is added distinguishable from one that is overwritten.
    for (double& t : o.tm) t = 5.0;
    // A negative nk means the points kept by prepare(); 0 is passed on as an empty batch.
    b_.nk = nk < 0 ? nkept_ : nk;
    b_.s1 = first;
    b_.s2 = last;
    b_.thrsh = s_.thrsh;
    xal::HesWeightBatch hb;
    hb.batch = &b_;
    hb.kc = &kc_;
    hb.ku = &ku_;
    hb.wc = &wc_;
    hb.wu = &wu_;
    hb.wtd1 = wtd1_.data();
    // Mode 3 gets neither second weight derivatives nor a Hessian array, so Out::hes keeps its
    // start value there.
    hb.wtd2 = mode == 3 ? nullptr : wtd2_.data();
    hb.pair1 = pair1_.data();
    hb.pair2 = pair2_.data();
    hb.natcurr = int(nc);
    hb.gridatom = s_.gc;
    hb.fdxc = o.fa.data();
    hb.fdxcb = s_.closed ? nullptr : o.fb.data();
    hb.hesxc = mode == 3 ? nullptr : o.hes.data();
    hb.timers = o.tm;
    const xal::DFTHessKernels& k = xal::dfthess_kernels();
    if (mode == 1)
      (s_.closed ? k.XCHesWAll : k.XCHesWAllU)(hb);
    else if (mode == 2)
      (s_.closed ? k.cwmphf : k.cwmphfu)(hb);
    else
      (s_.closed ? k.cwmpf : k.cwmpfu)(hb);
    o.wtd1 = wtd1_;
    return o;
  }

  // Batch arrays that tests may edit between prepare() and the call.
  xal::HesBatch b_;
  // These structures and b_ hold pointers into this object's vectors. An edit may change elements,
  // but resizing a vector would leave its pointer dangling until the next prepare().
  xal::KernArraysC kc_{};
  xal::KernArraysU ku_{};
  xal::HesWorkC wc_{};
  xal::HesWorkU wu_{};
  Vec wtd1_, wtd2_, w_, kern_, vmax_;
  std::vector<int> ipt_, keep_;
  int nkept_ = 0;

 private:
  // The batch at the reference geometry: lists, densities, kernel arrays,
  // weights and their derivatives, the work arrays.
  void prepare() {
    const int np = s_.npts, n3 = 3 * n_;
    const std::size_t o = std::size_t(np) * std::size_t(ncf_);
    val_.assign(o, 0.0);
    grd_.assign(3 * o, 0.0);
    d2_.assign(6 * o, 0.0);
    d3_.assign(10 * o, 0.0);
    vmax_.assign(np, 0.0);
    ipt_.assign(np + 1, 0);
    idx_.assign(o, 0);
    xal::AODer3(np, bas_.ncs, ncf_, xg_.data(), x0_.data(), bas_.prinorm.data(), bas_.bas.data(),
                bas_.inx.data(), 200.0, bas_.expmin.data(), val_.data(), grd_.data(), d2_.data(),
                d3_.data());
    xal::AOSortD3(np, ncf_, 0.0, val_.data(), grd_.data(), d2_.data(), d3_.data(), ipt_.data(),
                  idx_.data(), val_.data(), grd_.data(), d2_.data(), d3_.data(), vmax_.data());
    w_ = weights(x0_);
    ra_.assign(np, 0.0);
    rb_.assign(np, 0.0);
    ga_.assign(3 * np, 0.0);
    gb_.assign(3 * np, 0.0);
    ed_.assign(np, 0.0);
    // One buffer cut into columns of npts values. The closed shell uses the first 12 and the open
    // shell all 20, assigned in the order in which the structures declare their members.
    kern_.assign(20 * std::size_t(np), 0.0);
    auto arr = [&](int i) { return kern_.data() + std::size_t(i) * np; };
    kc_ = {arr(0), arr(1), arr(2), arr(3), arr(4), arr(5), arr(6), arr(7), arr(8), arr(9), arr(10), arr(11)};
    ku_ = {arr(0),  arr(1),  arr(2),  arr(3),  arr(4),  arr(5),  arr(6),
           arr(7),  arr(8),  arr(9),  arr(10), arr(11), arr(12), arr(13),
           arr(14), arr(15), arr(16), arr(17), arr(18), arr(19)};
    keep_.assign(np, 0);
    double exc = 0.0, nel = 0.0;
    if (s_.closed) {
      xal::RhoPtC(np, ncf_, ipt_.data(), pa_.data(), val_.data(), idx_.data(), ra_.data());
      xal::DRhoPtC(np, ncf_, 0.0, ipt_.data(), pa_.data(), val_.data(), grd_.data(), idx_.data(),
                   ra_.data(), ga_.data());
      xal::XCKernC(s_.ifun, np, 1e-30, ra_.data(), ga_.data(), w_.data(), kc_, exc, nel, ed_.data(), 1);
      xal::PtCompC(s_.ifun, np, 1e-30, kc_, keep_.data(), nkept_);
    } else {
      Vec tot(np);
      xal::RhoPtU(np, ncf_, ipt_.data(), pa_.data(), pb_.data(), val_.data(), idx_.data(),
                  ra_.data(), rb_.data());
      xal::vecadd3(np, ra_.data(), rb_.data(), tot.data());
      xal::DRhoPtU(np, ncf_, 0.0, ipt_.data(), pa_.data(), pb_.data(), val_.data(), grd_.data(),
                   idx_.data(), tot.data(), ga_.data(), gb_.data());
      xal::XCKernU(s_.ifun, np, 1e-30, ra_.data(), rb_.data(), ga_.data(), gb_.data(), w_.data(),
                   ku_, exc, nel, ed_.data(), 1);
      xal::PtCompU(s_.ifun, np, 1e-30, ku_, keep_.data(), nkept_);
    }
    wtd1_.assign(std::size_t(n3) * np, 0.0);
    wtd2_.assign(std::size_t(n3) * n3 * np, 0.0);
    pair1_.assign(3 * std::size_t(n_) * n_, 0.0);
    pair2_.assign(15 * std::size_t(n_) * n_, 0.0);
    const int gc = s_.gc - 1;
    // Needs w_, ed_ and the keep list from above. Only kept points are filled, at their original
    // point number rather than their place in the list; the others keep the zeros assigned above.
    if (s_.wt == Weights::Model) {
      for (int kk = 0; kk < nkept_; ++kk) {
        const int p = keep_[std::size_t(kk)] - 1;
        double* d1 = wtd1_.data() + std::size_t(n3) * p;
        double* d2 = wtd2_.data() + std::size_t(n3) * n3 * p;
        for (int b = 0; b < n_; ++b)
          if (b != gc)
            for (int k = 0; k < 3; ++k)
              d1[3 * b + k] = w_[p] * 2.0 * kKappa * (xg_[3 * p + k] - x0_[std::size_t(3 * b + k)]);
        // The second derivative of the exponential is d1[r] d1[c] / w, less 2 kKappa w on the
        // diagonal. With w = 0.1 and a coordinate difference of 1, d1 is 0.016 and the diagonal
        // value is 0.00256 - 0.016 = -0.01344. It is stored already multiplied by the point's ed_,
        // whereas wtd1_ holds the bare derivative.
        for (int c = 0; c < n3; ++c)
          for (int r = 0; r < n3; ++r) {
            if (r / 3 == gc || c / 3 == gc) continue;
            double v = d1[r] * d1[c] / w_[p];
            if (r == c) v -= 2.0 * kKappa * w_[p];
            d2[r + std::size_t(n3) * c] = ed_[p] * v;
          }
      }
    } else {
      gridfix::Molecule m(x0_, ian_);
      Vec cell(n_), tt(n_ * n_), uu(n_ * n_), dist(n_), mu(n_ * n_);
      // Only this branch passes on pair1_ and pair2_; with the model weights they stay zero.
      xal::HessWT2(nkept_, xg_.data(), w_.data(), keep_.data(), s_.gc, n_, x0_.data(),
                   m.aij.data(), m.rdist.data(), cell.data(), tt.data(), uu.data(), pair1_.data(),
                   pair2_.data(), ed_.data(), wtd1_.data(), wtd2_.data());
    }
    const std::size_t nn = std::size_t(n3) * n3, g2 = 27 * std::size_t(n_) * n_;
    // The size must equal the sum of the take() calls below, which check no bound. Closed shell: 3
    // n3 + 2 nn + 18 n + g2; open shell: 10 n3 + 5 nn + 36 n + 2 g2. For three atoms that is 1575
    // values.
    work_.assign(13 * std::size_t(n3) + 7 * nn + 54 * std::size_t(n_) + 3 * g2, 0.0);  // both spins
    double* q = work_.data();
    auto take = [&](std::size_t k) {
      double* r = q;
      q += k;
      return r;
    };
    // Braced initialisers are evaluated from left to right, so the slices follow the member order.
    wc_ = {take(n3), take(nn), take(9 * n_), take(g2), take(n3), take(nn), take(n3), take(9 * n_)};
    for (double** p : {&wu_.rhod1a, &wu_.rhod1b, &wu_.gamd1aa, &wu_.gamd1bb, &wu_.gamd1ab,
                       &wu_.vrhod1a, &wu_.vrhod1b, &wu_.vgamd1aa, &wu_.vgamd1bb, &wu_.vgamd1ab})
      *p = take(n3);
    for (double** p : {&wu_.rhod2a, &wu_.rhod2b, &wu_.gamd2aa, &wu_.gamd2bb, &wu_.gamd2ab})
      *p = take(nn);
    for (double** p : {&wu_.grhod1a, &wu_.grhod1b, &wu_.vgrhod1a, &wu_.vgrhod1b}) *p = take(9 * n_);
    for (double** p : {&wu_.grhod2a, &wu_.grhod2b}) *p = take(g2);
    // Starts from a fresh structure so that no edited field survives; run_with() adds the point
    // count, the pass and the threshold.
    b_ = xal::HesBatch{};
    b_.ifun = s_.ifun;
    b_.ncf = ncf_;
    b_.ipt = ipt_.data();
    b_.natoms = n_;
    b_.atmap = atmap_.data();
    b_.p = pa_.data();
    b_.pb = s_.closed ? nullptr : pb_.data();
    b_.rowb = rowb_.data();
    b_.ga = ga_.data();
    b_.gb = s_.closed ? nullptr : gb_.data();
    b_.w = w_.data();
    b_.val = val_.data();
    b_.grd = grd_.data();
    b_.der2 = d2_.data();
    b_.der3 = d3_.data();
    b_.idx = idx_.data();
    b_.pbound = vmax_.data();
    b_.keep = keep_.data();
  }

  // The setup, geometry, densities, points, w0_, rowb_ and atmap_ are set once by the constructor;
  // the remaining arrays are refilled by prepare().
  BatchSetup s_;
  Vec x0_;
  std::vector<int> ian_;
  int n_ = 0, ncf_ = 0;
  aofix::Basis bas_;
  Vec pa_, pb_, xg_, w0_, rowb_;
  std::vector<int> atmap_, idx_;
  Vec val_, grd_, d2_, d3_, ra_, rb_, ga_, gb_, ed_, pair1_, pair2_, work_;
};

}  // namespace wkern
