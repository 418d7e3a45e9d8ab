#include "derivatives/cphf/cphfiter.h"

#include <cblas.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "derivatives/cphf/cphfhist.h"
#include "derivatives/cphf/cphfkern.h"
#include "derivatives/cphf/cphfsvc.h"
#include "framework/depot.h"
#include "framework/fortfmt.h"
#include "framework/keys.h"
#include "framework/pool.h"
#include "framework/slv_targets.h"
#include "framework/timers.h"
#include "framework/units.h"

namespace xal {

namespace {

constexpr int kDcon = 65, kResi = 66, kLasd = 67, kBeta = 10;

void rd(int unit, int rec, int len, double* x) { slv_targets().rddirec(unit, rec, len, x); }
void wr(int unit, int rec, int len, const double* x) { slv_targets().wrdirec(unit, rec, len, x); }

// A group vector of `spins` parts of len doubles: the alpha record of
// unit, the beta record of unit + 10.
void rdv(int unit, int rec, int len, double* x, int spins) {
  rd(unit, rec, len, x);
  if (spins == 2) rd(unit + kBeta, rec, len, x + len);
}
void wrv(int unit, int rec, int len, const double* x, int spins) {
  wr(unit, rec, len, x);
  if (spins == 2) wr(unit + kBeta, rec, len, x + len);
}

void put(std::string_view s) { io::write_lines(getivalf(key::iout), s); }

}  // namespace

void cphfrestart(int unit, int m, int n, int irec, double* base, double* scale, double* x,
                 double* next, int spins) {
  const int len = 3 * n, all = spins * len;
  std::vector<double> y(all);
  if (m == 1) {
    rdv(unit, irec, len, y.data(), spins);
    std::string rl, ro;
    cphfslot(1, rl, ro);
    cphfslotio(rl, n, irec, next, "read", spins);
  } else {
    cphfextr_res(unit, m, n, irec, y.data(), next, spins);
  }
  for (int c = 0; c < 3; ++c) {
    double top = 0.0;
    for (int sp = 0; sp < spins; ++sp)
      for (int e = sp * len + c * n; e < sp * len + (c + 1) * n; ++e) {
        base[e] += scale[c] * y[e];
        next[e] *= scale[c];
        x[e] = base[e] + next[e];
        top = std::max(top, std::abs(next[e]));
      }
    scale[c] = top > 0.0 ? top : 1.0;
    for (int sp = 0; sp < spins; ++sp)
      for (int e = sp * len + c * n; e < sp * len + (c + 1) * n; ++e) next[e] /= scale[c];
  }
  wrv(unit, irec, len, next, spins);
}

void cphf_shifted_start(int n, int ntri, int nocc, const int* itri, const double* S,
                        const double* C, const double* e, double s, double* D,
                        double* coef) {
  const std::size_t nn = std::size_t(n) * n;
  std::vector<double> F(3 * std::size_t(ntri), 0.0), W3(3 * nn), Wa(nn),
      Wc(std::size_t(n) * std::max(nocc, n - nocc)), T(static_cast<std::size_t>(ntri));
  cphfsvc().pksym3acc(W3.data(), n, ntri, itri, S, D, s, F.data());
  for (int c = 0; c < 3; ++c) {
    double* Dc = D + std::size_t(c) * ntri;
    cphfsvc().den1upd(2.0, n, nocc, s, F.data() + std::size_t(c) * ntri, C, e, T.data(),
                      Wa.data(), Wc.data());
    for (int k = 0; k < ntri; ++k) Dc[k] -= T[std::size_t(k)];
    if (coef) {
      const std::size_t no = std::size_t(n) * nocc;
      for (std::size_t k = 0; k < no; ++k) coef[c * no + k] -= Wc[k];
    }
  }
}

bool cphfiterc(CphfIterArgs& a, const CphfResponse& K) {
  const CphfSettings& s = a.set;
  const int natb = a.natb, ntri = a.ntri, t3 = 3 * ntri, ncf = a.ncf;
  const int spins = a.DB ? 2 : 1, tv = spins * t3;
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
    getmem(std::max<PoolWord>(PoolWord(t3) * natb, PoolWord(a.ncs) * a.ncs), ia);
    getmem(PoolWord(t3) * natb, ib);
    getmem4(ncf, ifn);
    cphfscrn(bl(ia), bl(ib), a.inx, pool_ints(ifn, ncf).data(), a.atflag, natb, a.ncs, ncf, ntri,
             spins);
  }
  // Slot i of a batch array pair (alpha, beta): gathered into one group
  // vector and scattered back.
  auto part = [&](double* A, int i) { return A + std::size_t(i) * t3; };
  auto gather = [&](double* A, double* B, int i, double* v) {
    std::copy(part(A, i), part(A, i) + t3, v);
    if (spins == 2) std::copy(part(B, i), part(B, i) + t3, v + t3);
  };
  auto scatter = [&](const double* v, double* A, double* B, int i) {
    std::copy(v, v + t3, part(A, i));
    if (spins == 2) std::copy(v + t3, v + tv, part(B, i));
  };
  std::vector<double> d(tv), x(tv), b2(tv), b3(tv), y(tv);
  for (int i = 0; i < natb; ++i) {
    rdv(kDcon, i + 1, t3, d.data(), spins);
    scatter(d.data(), a.D, a.DB, i);
    wrv(kResi, i + 1, t3, d.data(), spins);
    wrv(kLasd, i + 1, t3, d.data(), spins);
  }
  // The solution parts of earlier cycles (restarts and folds).
  std::vector<double> base(std::size_t(natb) * tv, 0.0);
  std::vector<double> scale(3 * std::size_t(natb), 1.0);  // of the cycle's vectors
  std::vector<double> work(3 * std::size_t(ncf) * ncf), H(9 * std::size_t(natb) * natb);
  std::vector<double> HB(spins == 2 ? H.size() : 0);
  const int cycle = acc ? s.reset : kCphfSlots;
  // Per slot and component: whether the cycle's images have been above the
  // size the subspace solution drops (`cphfimagefell`); once a later one
  // falls to it the cycle restarts on its residual.
  std::vector<char> live(3 * std::size_t(natb), 0);
  bool renew = false;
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
      if (a.atflag[i] != 0) continue;
      gather(a.D, a.DB, i, d.data());
      double* bi = base.data() + std::size_t(i) * tv;
      const double* si = scale.data() + 3 * i;
      // x := base + scale (the cycle's solution), component by component.
      auto add_scaled = [&](const double* z) {
        for (int sp = 0; sp < spins; ++sp)
          for (int c = 0; c < 3; ++c)
            for (int e = sp * t3 + c * ntri; e < sp * t3 + (c + 1) * ntri; ++e)
              x[e] = bi[e] + si[c] * z[e];
      };
      cphfslotio(rl, ntri, i + 1, d.data(), "write", spins);
      if (!acc) {
        cphfaddv(kDcon, k, ntri, i + 1, x.data(), b2.data(), spins);
        cblas_daxpy(tv, 1.0, bi, 1, x.data(), 1);
      } else {
        std::copy(d.begin(), d.end(), b3.begin());  // w(k)
        for (int c = 0; c < 3; ++c) {
          double top = 0.0;
          for (int sp = 0; sp < spins; ++sp) {
            const double* w = b3.data() + std::size_t(sp) * t3 + std::size_t(c) * ntri;
            for (int e = 0; e < ntri; ++e) top = std::max(top, std::abs(w[e]));
          }
          if (cphfimagefell(live[3 * std::size_t(i) + c], top)) renew = true;
        }
        cphfovlp(kResi, k, ntri, i + 1, b2.data(), d.data(), spins);
        cphfslotio(ro, ntri, i + 1, d.data(), "write", spins);
        if (k >= 2) {
          // The subspace solution and its residual v(1) + W c - V c, which
          // the test measures (the newest direction can be far smaller).
          cphfextr_res(kResi, k, ntri, i + 1, y.data(), b2.data(), spins);
          add_scaled(y.data());
          if (a.idft == 0) std::copy(b2.begin(), b2.end(), d.begin());
        } else {
          // x(1) = x(0) + scale w(1): x(0) = base + scale v(1) is on .lasd1.
          rdv(kLasd, i + 1, t3, x.data(), spins);
          for (int sp = 0; sp < spins; ++sp)
            for (int c = 0; c < 3; ++c) {
              const std::size_t o = std::size_t(sp) * t3 + std::size_t(c) * ntri;
              cblas_daxpy(ntri, si[c], b3.data() + o, 1, x.data() + o, 1);
            }
        }
        if (a.idft > 0) {
          rdv(kLasd, i + 1, t3, d.data(), spins);
          for (int e = 0; e < tv; ++e) d[e] = x[e] - d[e];
        } else {
          // The test sees the true size of the residual (k = 1: of the
          // newest direction).
          for (int sp = 0; sp < spins; ++sp)
            for (int c = 0; c < 3; ++c)
              cblas_dscal(ntri, si[c], d.data() + std::size_t(sp) * t3 + std::size_t(c) * ntri, 1);
        }
      }
      wrv(kLasd, i + 1, t3, x.data(), spins);
      scatter(d.data(), a.D, a.DB, i);
      scatter(x.data(), a.F, a.FB, i);
    }
    hesstrac(1, a.atflag, natb, ncf, ntri, a.D, work.data(), H.data());
    if (spins == 2) {
      // The beta blocks, and the change of the total density for the test.
      hesstrac(3 * natb + 2, a.atflag, natb, ncf, ntri, a.DB, work.data(), HB.data());
      cblas_daxpy(int(H.size()), 1.0, HB.data(), 1, H.data(), 1);
      for (int i = 0; i < natb; ++i)
        if (a.atflag[i] == 0) cblas_daxpy(t3, 1.0, part(a.DB, i), 1, part(a.D, i), 1);
    }
    hessrsc(H.data(), a.mass, a.mass_k, natb);
    cphfconv(a.D, H.data(), s.thres, ntri, k, cpusecs() - c0, wallsecs() - w0, allconv, stage,
             a.atflag, resid, natb, *a.track, osc);
    if (allconv == 1 || t >= s.maxit) break;
    // The input of the next build: the newest direction (acc) or image.
    if (acc || spins == 2)
      for (int i = 0; i < natb; ++i)
        if (a.atflag[i] == 0) {
          cphfslotio(acc ? ro : rl, ntri, i + 1, d.data(), "read", spins);
          scatter(d.data(), a.D, a.DB, i);
        }
    cphfthrs(stage, count, resid, osc, thrC, thrlast, s.thrfinal, s.thres);
    if (k == cycle || renew) {
      // A new cycle on the residual of the current solution (acc), or the
      // plain series folded into the base once the slots are used up.
      for (int i = 0; i < natb; ++i) {
        if (a.atflag[i] != 0) continue;
        double* bi = base.data() + std::size_t(i) * tv;
        gather(a.F, a.FB, i, x.data());
        if (acc) {
          cphfrestart(kResi, k, ntri, i + 1, bi, scale.data() + 3 * i, x.data(), d.data(), spins);
          wrv(kLasd, i + 1, t3, x.data(), spins);
          scatter(d.data(), a.D, a.DB, i);
          scatter(x.data(), a.F, a.FB, i);
        } else {
          rdv(kDcon, i + 1, t3, b2.data(), spins);
          for (int e = 0; e < tv; ++e) bi[e] = x[e] - b2[e];
        }
      }
      cphfdelf(t3, k);
      std::fill(live.begin(), live.end(), 0);
      renew = false;
      k = 1;
      continue;
    }
    ++k;
  }
  cphfdelf(t3, k);

  // The final step from the last solution at the final threshold.
  for (int i = 0; i < natb; ++i) {
    rdv(kLasd, i + 1, t3, d.data(), spins);
    scatter(d.data(), a.D, a.DB, i);
  }
  setival(key::delta, 1);
  const double c0 = cpusecs(), w0 = wallsecs();
  std::fill(a.atflag, a.atflag + natb, 0);
  K(a.D, a.F, a.atflag, s.thrfinal, true);
  for (int i = 0; i < natb; ++i) {
    rdv(kDcon, i + 1, t3, b2.data(), spins);
    gather(a.D, a.DB, i, d.data());
    cblas_daxpy(tv, 1.0, b2.data(), 1, d.data(), 1);
    scatter(d.data(), a.D, a.DB, i);
    wrv(kResi, i + 1, t3, d.data(), spins);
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
