/*
 * Solves the CPHF equations x = x0 + K x for a batch of atoms, three components at a time. The
 * response callback replaces the directions in D by their images; these go to the slot files, and
 * the solution is rebuilt from the history, either by the subspace solve or as a plain series.
 * Unit 65 supplies x0, unit 66 the first direction of the current cycle and unit 67 the latest
 * solution. When the slots of a cycle are used up, the solution moves into a base in memory and
 * the slots start again. After the loop one more full step at the final threshold gives the
 * returned D.
 */
#include "derivatives/cphfiter.h"

#include <cblas.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "derivatives/cphfhist.h"
#include "derivatives/cphfkern.h"
#include "derivatives/cphfsvc.h"
#include "framework/depot.h"
#include "framework/fortfmt.h"
#include "framework/keys.h"
#include "framework/pool.h"
#include "framework/slv_targets.h"
#include "framework/timers.h"
#include "framework/units.h"

namespace xal {

namespace {

constexpr int kDcon = 65, kResi = 66, kLasd = 67;

void rd(int unit, int rec, int len, double* x) { slv_targets().rddirec(unit, rec, len, x); }
void wr(int unit, int rec, int len, const double* x) { slv_targets().wrdirec(unit, rec, len, x); }

void put(std::string_view s) { io::write_lines(getivalf(key::iout), s); }

}  // namespace

// Ends a cycle of m slots for one atom: its solution is added to base and its residual becomes the
// first direction of the next cycle. On return x holds the full starting solution and next the
// scaled direction, which is also written to unit.
void cphfrestart(int unit, int m, int n, int irec, double* base, double* scale, double* x,
                 double* next) {
  const int len = 3 * n;
  std::vector<double> y(len);
  if (m == 1) {
    rd(unit, irec, len, y.data());
    std::string rl, ro;
    cphfslot(1, rl, ro);
    // With one slot no system is solved: the solution part is v(1) with coefficient 1, and its
    // residual v(1) + w(1) - v(1) is just w(1).
    file4cphf_o(len, irec, rl, next, "read");
  } else {
    cphfextr_res(unit, m, n, irec, y.data(), next);
  }
  for (int c = 0; c < 3; ++c) {
    double top = 0.0;
    for (int e = c * n; e < (c + 1) * n; ++e) {
      base[e] += scale[c] * y[e];
      // The old scale brings the residual to its true size before the new one is taken. With scale
      // 1e-3 and a largest element of 0.02 the true size is 2e-5; that becomes the new scale and
      // next gets a largest element of 1. This keeps late, tiny residuals clear of the fixed
      // floors in the subspace code. A zero residual gets scale 1.
      next[e] *= scale[c];
      x[e] = base[e] + next[e];
      top = std::max(top, std::abs(next[e]));
    }
    scale[c] = top > 0.0 ? top : 1.0;
    for (int e = c * n; e < (c + 1) * n; ++e) next[e] /= scale[c];
  }
  wr(unit, irec, len, next);
}

void cphf_shifted_start(int n, int ntri, int nocc, const int* itri, const double* S,
                        const double* C, const double* e, double s, double* D,
                        double* coef) {
  const std::size_t nn = std::size_t(n) * n;
  std::vector<double> F(3 * std::size_t(ntri), 0.0), W3(3 * nn), Wa(nn),
      Wc(std::size_t(n) * std::max(nocc, n - nocc)), T(static_cast<std::size_t>(ntri));
  // F is formed from D for the three components before the loop below starts to change D.
  cphfsvc().pksym3acc(W3.data(), n, ntri, itri, S, D, s, F.data());
  for (int c = 0; c < 3; ++c) {
    double* Dc = D + std::size_t(c) * ntri;
    cphfsvc().den1upd(2.0, n, nocc, s, F.data() + std::size_t(c) * ntri, C, e, T.data(),
                      Wa.data(), Wc.data());
    for (int k = 0; k < ntri; ++k) Dc[k] -= T[std::size_t(k)];
    // coef is optional; when given, its n by nocc block for the component receives the same kind
    // of correction as D.
    if (coef) {
      const std::size_t no = std::size_t(n) * nocc;
      for (std::size_t k = 0; k < no; ++k) coef[c * no + k] -= Wc[k];
    }
  }
}

// Returns true if the batch converged within maxit iterations. In both cases D, and unit 66, end
// with the result of the final step.
bool cphfiterc(CphfIterArgs& a, const CphfResponse& K) {
  const CphfSettings& s = a.set;
  const int natb = a.natb, ntri = a.ntri, t3 = 3 * ntri, ncf = a.ncf;
  const bool acc = s.noacc == 0;
  a.track->reset(natb);
  std::fill(a.atflag, a.atflag + natb, 0);
  int stage = 0;
  double thrC = 0.0;
  cphfstage0(s.thrfinal, s.thrloose, stage, thrC);
  cphfhead(stage, thrC);
  if (s.delta == 0 && a.inx) {
    PoolMark mark;
    int ia = 0, ib = 0, ifn = 0;
    // The first buffer serves both the densities and the ncs by ncs table, hence the larger of the
    // two sizes. The pool mark returns the memory at the end of the block.
    getmem(std::max<PoolWord>(PoolWord(t3) * natb, PoolWord(a.ncs) * a.ncs), ia);
    getmem(PoolWord(t3) * natb, ib);
    getmem4(ncf, ifn);
    cphfscrn(bl(ia), bl(ib), a.inx, pool_ints(ifn, ncf).data(), a.atflag, natb, a.ncs, ncf, ntri);
  }
  auto Di = [&](int i) { return a.D + std::size_t(i) * t3; };
  auto Fi = [&](int i) { return a.F + std::size_t(i) * t3; };
  // The constant term is the first direction and the first solution at once, so it is copied to
  // both working units.
  for (int i = 0; i < natb; ++i) {
    rd(kDcon, i + 1, t3, Di(i));
    wr(kResi, i + 1, t3, Di(i));
    wr(kLasd, i + 1, t3, Di(i));
  }
  // The solution parts of earlier cycles (restarts and folds).
  std::vector<double> base(std::size_t(natb) * t3, 0.0), b2(t3), b3(t3);
  std::vector<double> scale(3 * std::size_t(natb), 1.0);  // of the cycle's vectors
  std::vector<double> work(3 * std::size_t(ncf) * ncf), H(9 * std::size_t(natb) * natb);
  const int cycle = acc ? s.reset : kCphfSlots;
  // k counts slots within a cycle and goes back to 1; t counts iterations over the cycles and is
  // what maxit limits.
  int k = 1, t = 0, count = 0, allconv = 0;
  double thrlast = 0.0, resid = 0.0;
  bool osc = false;
  std::string rl, ro;
  for (;;) {
    ++t;
    setival("liter", k);
    cphfslot(k, rl, ro);
    const double c0 = cpusecs(), w0 = wallsecs();
    K(a.D, a.F, a.atflag, thrC, false);
    for (int i = 0; i < natb; ++i) {
      // A converged atom is passed over, so its last solution stays on unit 67 for the final step.
      if (a.atflag[i] != 0) continue;
      double* d = Di(i);
      double* x = Fi(i);
      double* bi = base.data() + std::size_t(i) * t3;
      const double* si = scale.data() + 3 * i;
      // x := base + scale (the cycle's solution), component by component.
      auto add_scaled = [&](const double* y) {
        for (int c = 0; c < 3; ++c)
          for (int e = c * ntri; e < (c + 1) * ntri; ++e) x[e] = bi[e] + si[c] * y[e];
      };
      // After the response call D holds the image w(k), no longer the direction, and F is free to
      // take the solution.
      file4cphf_o(t3, i + 1, rl, d, "write");
      // The plain series needs no orthogonal directions: the solution is the constant term, the
      // images of this cycle and the base, and the image itself is the next input.
      if (!acc) {
        cphfaddv(kDcon, k, ntri, i + 1, x, b2.data());
        cblas_daxpy(t3, 1.0, bi, 1, x, 1);
      } else {
        // Kept aside because cphfovlp changes d in place and the first iteration of a cycle still
        // needs the untouched image.
        std::copy(d, d + t3, b3.data());  // w(k)
        cphfovlp(kResi, k, ntri, i + 1, b2.data(), d);
        file4cphf_o(t3, i + 1, ro, d, "write");
        if (k >= 2) {
          std::vector<double> A(std::size_t(k) * k), Aw(A.size()), b(k + 1), c(k);
          std::vector<int> p1(k), p2(k);
          std::vector<double> y(t3);
          cphfextr(kResi, k, ntri, i + 1, Aw.data(), A.data(), b.data(), p1.data(), p2.data(),
                   c.data(), b2.data(), b3.data(), y.data());
          add_scaled(y.data());
        } else {
          // x(1) = x(0) + scale w(1): x(0) = base + scale v(1) is on .lasd1.
          rd(kLasd, i + 1, t3, x);
          for (int c = 0; c < 3; ++c)
            cblas_daxpy(ntri, si[c], b3.data() + c * ntri, 1, x + c * ntri, 1);
        }
        if (a.idft > 0) {
          rd(kLasd, i + 1, t3, d);
          // D now carries the change of the solution for the convergence test, so unit 67 must
          // still hold the previous solution; the write of x comes after this.
          for (int e = 0; e < t3; ++e) d[e] = x[e] - d[e];
        } else {
          // The test sees the true size of the newest direction.
          for (int c = 0; c < 3; ++c) cblas_dscal(ntri, si[c], d + c * ntri, 1);
        }
      }
      wr(kLasd, i + 1, t3, x);
    }
    hesstrac(1, a.atflag, natb, ncf, ntri, a.D, work.data(), H.data());
    hessrsc(H.data(), a.mass, a.mass_k, natb);
    cphfconv(a.D, H.data(), s.thres, ntri, k, cpusecs() - c0, wallsecs() - w0, allconv, stage,
             a.atflag, resid, natb, *a.track, osc);
    if (allconv == 1 || t >= s.maxit) break;
    // The test quantity has overwritten the direction in D. The unscaled direction is read back as
    // input for the next response call.
    if (acc)
      for (int i = 0; i < natb; ++i)
        if (a.atflag[i] == 0) file4cphf_o(t3, i + 1, ro, Di(i), "read");
    cphfthrs(stage, count, resid, osc, thrC, thrlast, s.thrfinal, s.thres);
    if (k == cycle) {
      // A new cycle on the residual of the current solution (acc), or the
      // plain series folded into the base once the slots are used up.
      for (int i = 0; i < natb; ++i) {
        if (a.atflag[i] != 0) continue;
        double* bi = base.data() + std::size_t(i) * t3;
        if (acc) {
          cphfrestart(kResi, k, ntri, i + 1, bi, scale.data() + 3 * i, Fi(i), Di(i));
          wr(kLasd, i + 1, t3, Fi(i));
        } else {
          rd(kDcon, i + 1, t3, b2.data());
          // The constant term is taken out of the base because cphfaddv adds it again in the next
          // cycle. D keeps the last image, so the series goes on from there.
          for (int e = 0; e < t3; ++e) bi[e] = Fi(i)[e] - b2[e];
        }
      }
      // The restart has read the slots by now, and the next cycle uses the same names from 1.
      cphfdelf(t3, k);
      k = 1;
      continue;
    }
    ++k;
  }
  cphfdelf(t3, k);

  // The final step from the last solution at the final threshold.
  for (int i = 0; i < natb; ++i) rd(kLasd, i + 1, t3, Di(i));
  // The setting remains 1 after the return.
  setival(key::delta, 1);
  const double c0 = cpusecs(), w0 = wallsecs();
  // Clearing the flags brings the converged atoms back, so the last step treats the batch at one
  // common threshold.
  std::fill(a.atflag, a.atflag + natb, 0);
  K(a.D, a.F, a.atflag, s.thrfinal, true);
  for (int i = 0; i < natb; ++i) {
    rd(kDcon, i + 1, t3, b2.data());
    // D holds K x here, and adding the constant term completes x = x0 + K x.
    cblas_daxpy(t3, 1.0, b2.data(), 1, Di(i), 1);
    wr(kResi, i + 1, t3, Di(i));
  }
  put(fmt::ff("(I3,5X,' last iteration with full dens1   ',1X,2(F8.2,1X),L5)",
              {k + 1, (cpusecs() - c0) / 60.0, (wallsecs() - w0) / 60.0, 0}));
  if (allconv == 0) {
    put("");
    put("--   YOU DID NOT GET THE CONVERGENCE FOR CHF SOLUTION   --");
    put(fmt::ff("('--      maxiter =',I4,'  threshold = ',D12.6,'         --')", {s.maxit, s.thres}));
    put("--                        S O R R Y                     --");
  }
  return allconv == 1;
}

}  // namespace xal
