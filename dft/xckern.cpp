/*
 * Turns densities and gradients into weighted energy sums and per-point derivative arrays, one
 * grid point at a time. A point passes a density screen, gets a 21-slot result from closed_point
 * or open_point, and store scatters the wanted slots into the caller's arrays through a position
 * table. Ids from 24 up go to one combined routine; lower ids sum Slater, VWN or VWN5 and gradient
 * pieces weighted by the global XCCoef, so XCFunSet must have run first. PtCompC and PtCompU then
 * squeeze the filled arrays and need the same ifun, because it decides how many arrays are live.
 */
#include "dft/xckern.h"

#include <array>
#include <cmath>

#include "dft/xcfock.h"
#include "dft/xcfunset.h"
#include "dft/xckernels.h"

namespace xal {

namespace {

// One point's values in the 21-value layout of dft/xckernels.h (0-based):
// 0 eps; 1 E_ra; 2 E_rb; 3 E_saa; 4 E_sbb; 5 E_sab; 6 E_ra,ra; 7 E_rb,rb;
// 8 E_ra,rb; 9 E_ra,saa; 10 E_ra,sbb; 11 E_ra,sab; 12 E_rb,saa; 13 E_rb,sbb;
// 14 E_rb,sab; 15 E_saa,saa; 16 E_sbb,sbb; 17 E_sab,sab; 18 E_saa,sbb;
// 19 E_saa,sab; 20 E_sbb,sab.
using Pt = std::array<double, 21>;

// Layout positions of the kernel arrays in their order.
constexpr int kPosC[12] = {1, 6, 8, 3, 5, 9, 10, 11, 15, 18, 19, 17};
// Entry j must name the slot for array j of arrays(KernArraysU), so the two lists change together.
// Entry 15 is 18 (E_saa,sbb) and lands in d2fGaaGbb, while entry 17 is 16 (E_sbb,sbb) and lands in
// d2fGbbGbb. The first five are the density-only derivatives, so local functionals can use a plain
// prefix.
constexpr int kPosU[20] = {1, 2, 6, 7, 8, 3, 4, 5, 9, 10, 11, 12, 13, 14, 15, 18, 19, 16, 20, 17};

// Copies the pointers, not the data, so writes through the result reach the caller's buffers. dfRa
// and d2fRaRa must stay in front because local functionals use those two alone.
std::array<double*, 12> arrays(const KernArraysC& k) {
  return {k.dfRa,     k.d2fRaRa,  k.d2fRaRb,   k.dfGaa,     k.dfGab,     k.d2fRaGaa,
          k.d2fRaGbb, k.d2fRaGab, k.d2fGaaGaa, k.d2fGaaGbb, k.d2fGaaGab, k.d2fGabGab};
}
std::array<double*, 20> arrays(const KernArraysU& k) {
  return {k.dfRa,     k.dfRb,     k.d2fRaRa,  k.d2fRbRb,  k.d2fRaRb,   k.dfGaa,     k.dfGbb,
          k.dfGab,    k.d2fRaGaa, k.d2fRaGbb, k.d2fRaGab, k.d2fRbGaa,  k.d2fRbGbb,  k.d2fRbGab,
          k.d2fGaaGaa, k.d2fGaaGbb, k.d2fGaaGab, k.d2fGbbGbb, k.d2fGbbGab, k.d2fGabGab};
}

inline double dot3(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Adds c times the values of a spin-polarised correlation routine (all 21).
void add21(Pt& o, double c, const double* v) {
  for (int i = 0; i < 21; ++i) o[std::size_t(i)] += c * v[i];
}

// The gradient-corrected components (ids 4-23) at (ra, rb, saa, sbb, sab);
// closed: ra = rb and saa = sbb = sab, the closed-shell routines where they
// exist (the beta entries of the others are not stored).
void gga_terms(const XCCoefRec& c, bool closed, double ra, double rb, double saa, double sbb,
               double sab, Pt& o) {
  const double ra13 = std::cbrt(ra), rb13 = std::cbrt(rb);
  const double ra43 = ra * ra13, rb43 = rb * rb13;
  const double ga = std::sqrt(saa), gb = std::sqrt(sbb);
  const int cl = closed ? 1 : 0;
  double v[21];
  // Exchange of one spin each: eps, E_r, E_s, E_rr, E_ss, E_rs per spin.
  auto xterm = [&](void (*fn)(const double&, const double&, const double&, const double&,
                              const double&, const double&, const double&, const double&,
                              const double&, const double&, const int&, double&, double&, double&,
                              double&, double&, double&, double&, double&, double&, double&,
                              double&),
                   double w) {
    // The zeros cover a closed shell, where the routine leaves the beta outputs unwritten. It
    // returns fss ahead of frs, so slot 15 is filled from an earlier argument than slot 9.
    double e = 0, dra = 0, dsaa = 0, frara = 0, fss = 0, frs = 0, drb = 0, dsbb = 0, frbrb = 0,
           fbb = 0, frbs = 0;
    fn(ra, ra13, ra43, ga, saa, rb, rb13, rb43, gb, sbb, cl, e, dra, dsaa, frara, fss, frs, drb,
       dsbb, frbrb, fbb, frbs);
    o[0] += w * e;
    o[1] += w * dra;
    o[3] += w * dsaa;
    o[6] += w * frara;
    o[15] += w * fss;
    o[9] += w * frs;
    if (!closed) {
      o[2] += w * drb;
      o[4] += w * dsbb;
      o[7] += w * frbrb;
      o[16] += w * fbb;
      o[13] += w * frbs;
    }
  };
  // PW91 and PBE exchange, open form: eps, E_ra, E_rb, E_saa, E_sbb,
  // E_ra,ra, E_rb,rb, E_ra,saa, E_rb,sbb, E_saa,saa, E_sbb,sbb.
  auto same_spin = [&](const double* x, double w) {
    o[0] += w * x[0];
    o[1] += w * x[1];
    o[2] += w * x[2];
    o[3] += w * x[3];
    o[4] += w * x[4];
    o[6] += w * x[5];
    o[7] += w * x[6];
    o[9] += w * x[7];
    o[13] += w * x[8];
    o[15] += w * x[9];
    o[16] += w * x[10];
  };
  if (c.b88 != 0) xterm(xc2B88, c.b88);
  if (c.optx != 0) xterm(xc2OPTX, c.optx);
  if (c.p86l != 0 || c.p86nl != 0) {
    // Both weights go into the routine, so its outputs come back scaled and are added with factor
    // 1. PW91 correlation below works the same way.
    xc2P86(ra, rb, saa, sbb, sab, c.p86l, c.p86nl, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7],
           v[8], v[9], v[10], v[11], v[12], v[13], v[14], v[15], v[16], v[17], v[18], v[19], v[20]);
    add21(o, 1.0, v);
  }
  if (c.pw91x != 0) {
    // The closed routine fills six of the entries; the zeros stand in for beta, so same_spin can
    // serve both forms.
    double x[11] = {};
    if (closed) {
      xc2PW91xC(ra, saa, x[0], x[1], x[3], x[5], x[7], x[9]);
    } else {
      xc2PW91xU(ra, rb, saa, sbb, x[0], x[1], x[2], x[3], x[4], x[5], x[6], x[7], x[8], x[9], x[10]);
    }
    same_spin(x, c.pw91x);
  }
  if (c.pw91l != 0 || c.pw91nl != 0) {
    xc2PW91c(ra, rb, saa, sbb, sab, c.pw91l, c.pw91nl, v[0], v[1], v[2], v[3], v[4], v[5], v[6],
             v[7], v[8], v[9], v[10], v[11], v[12], v[13], v[14], v[15], v[16], v[17], v[18], v[19],
             v[20]);
    add21(o, 1.0, v);
  }
  if (c.lyp != 0) {
    // LYP writes 15 values at most, nine for a closed shell, but add21 adds all 21. Without this
    // reset, leftovers from P86 or PW91 correlation, or uninitialised values, would enter the sum.
    for (double& x : v) x = 0.0;
    if (closed) {
      xc2LYPC(ra, ra13, ra43, saa, v[0], v[1], v[3], v[5], v[6], v[8], v[9], v[10], v[11]);
    } else {
      xc2LYPU(ra, rb, saa, sbb, sab, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9],
              v[10], v[11], v[12], v[13], v[14]);
    }
    add21(o, c.lyp, v);
  }
  if (c.pbex != 0) {
    double x[11];
    xc2PBEx(ra, rb, saa, sbb, x[0], x[1], x[2], x[3], x[4], x[5], x[6], x[7], x[8], x[9], x[10]);
    same_spin(x, c.pbex);
  }
  if (c.pbec != 0) {
    xc2PBEc(ra, rb, saa, sbb, sab, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9],
            v[10], v[11], v[12], v[13], v[14], v[15], v[16], v[17], v[18], v[19], v[20]);
    add21(o, c.pbec, v);
  }
}

using B97C = void (*)(const double&, const double&, double&, double&, double&, double&, double&,
                      double&);
using B97U = void (*)(const double&, const double&, const double&, const double&, double&,
                      double&, double&, double&, double&, double&, double&, double&, double&,
                      double&, double&, double&, double&, double&, double&);
// 24 B97, 25 B97-1, 26 B97-2, any other HCTH/407.
B97C b97_closed(int ifun) {
  return ifun == 24 ? xc2B97C : ifun == 25 ? xc2B971C : ifun == 26 ? xc2B972C : xc2HCTHC;
}
B97U b97_open(int ifun) {
  return ifun == 24 ? xc2B97U : ifun == 25 ? xc2B971U : ifun == 26 ? xc2B972U : xc2HCTHU;
}

constexpr int kB97First = 24;
constexpr double kSpinCut = 1.0e-15;

// The closed-shell point (total density r, alpha gradient g).
Pt closed_point(int ifun, const XCCoefRec& c, double r, const double* g) {
  Pt o{};
  // These ids return before the Slater step, so XCCoef has no effect on them. They read g without
  // a test, so it must not be null here.
  if (ifun >= kB97First) {
    const double ra = 0.5 * r, saa = dot3(g, g);
    b97_closed(ifun)(ra, saa, o[0], o[1], o[3], o[6], o[9], o[15]);
    return o;
  }
  const double r13 = std::cbrt(r);
  o[0] = c.slater * c.cx * r13;
  o[1] = c.slater * c.cxv * r13;
  // The factor is 2/3, not 1/3, because raising both spins together changes r twice as fast as ra.
  // With r = 8, r13 is 2 and the term is cxv/6 times the Slater weight, twice the plain derivative
  // by r.
  o[6] = c.slater * (2.0 / 3.0) * c.cxv / (r13 * r13);
  if (ifun == 1) return o;
  double e = 0, va = 0, vb = 0, faa = 0, fbb = 0, fab = 0;
  const int closed = 1;
  if (c.vwn != 0) {
    xc2VWN(r, r, closed, e, va, vb, faa, fbb, fab);
    o[0] += c.vwn * e;
    o[1] += c.vwn * va;
    o[6] += c.vwn * faa;
  } else if (c.vwn5 != 0) {
    xc2VWN5(r, r, closed, e, va, vb, faa, fbb, fab);
    o[0] += c.vwn5 * e;
    o[1] += c.vwn5 * va;
    o[6] += c.vwn5 * faa;
  }
  if (!xc_gga(ifun)) return o;
  const double ra = 0.5 * r, s = dot3(g, g);
  // The gradient terms keep E_ra,ra in slot 6 and E_ra,rb in slot 8, while the local terms above
  // put their whole sum in slot 6. Slot 6 plus slot 8 is therefore the full spin-summed
  // derivative.
  gga_terms(c, true, ra, ra, s, s, s, o);
  return o;
}

Pt open_point(int ifun, const XCCoefRec& c, double ra, double rb, const double* ga,
              const double* gb) {
  Pt o{};
  // The gradients are read before the id is tested, so both pointers must be readable even for a
  // local functional.
  const double saa = dot3(ga, ga), sbb = dot3(gb, gb), sab = dot3(ga, gb);
  if (ifun >= kB97First) {
    b97_open(ifun)(ra, rb, saa, sbb, o[0], o[1], o[2], o[3], o[4], o[6], o[7], o[8], o[9], o[10],
                   o[12], o[13], o[15], o[16], o[18]);
    return o;
  }
  const double ra13 = std::cbrt(ra), rb13 = std::cbrt(rb);
  // Dividing by ra + rb relies on the caller having screened out points of zero total density.
  o[0] = c.slater * c.sx * (ra * ra13 + rb * rb13) / (ra + rb);
  if (ra > kSpinCut) {
    o[1] = c.slater * c.sxv * ra13;
    o[6] = c.slater * (c.sxv / 3.0) / (ra13 * ra13);
  }
  if (rb > kSpinCut) {
    o[2] = c.slater * c.sxv * rb13;
    o[7] = c.slater * (c.sxv / 3.0) / (rb13 * rb13);
  }
  if (ifun == 1) return o;
  double e = 0, va = 0, vb = 0, faa = 0, fbb = 0, fab = 0;
  const int closed = 0;
  double w = 0;
  // VWN takes precedence if both weights are set. With neither, w stays 0 and the additions below
  // change nothing.
  if (c.vwn != 0) {
    xc2VWN(ra, rb, closed, e, va, vb, faa, fbb, fab);
    w = c.vwn;
  } else if (c.vwn5 != 0) {
    xc2VWN5(ra, rb, closed, e, va, vb, faa, fbb, fab);
    w = c.vwn5;
  }
  o[0] += w * e;
  o[1] += w * va;
  o[2] += w * vb;
  o[6] += w * faa;
  o[7] += w * fbb;
  // Slot 8 is assigned, not added to, so this must come before gga_terms, which accumulates into
  // it.
  o[8] = w * fab;
  if (!xc_gga(ifun)) return o;
  gga_terms(c, false, ra, rb, saa, sbb, sab, o);
  return o;
}

template <std::size_t N>
void store(const std::array<double*, N>& a, const int (&pos)[N], std::size_t n, int i, const Pt& o) {
  for (std::size_t j = 0; j < n; ++j) a[j][i] = o[std::size_t(pos[j])];
}

template <std::size_t N>
void compact(const std::array<double*, N>& a, std::size_t n, int npts, double thr, int* map,
             int& nkept, bool open) {
  // The write index k never passes the read index p, so copying in place cannot overwrite a point
  // still to be tested. With thr = 1 and closed-shell dfRa = 5, 0, -3, 0, points 0 and 2 survive,
  // map starts 1, 3 and nkept is 2. Entries from nkept on keep old values.
  int k = 0;
  for (int p = 0; p < npts; ++p) {
    const double t = open ? std::abs(a[0][p]) + std::abs(a[1][p]) : std::abs(a[0][p]);
    // Written as a negated comparison so that a NaN is dropped too.
    if (!(t > thr)) continue;
    map[k] = p + 1;
    for (std::size_t j = 0; j < n; ++j) a[j][k] = a[j][p];
    ++k;
  }
  nkept = k;
}

}  // namespace

void XCKernC(int ifun, int npts, double thrsh, const double* rho, const double* g,
             const double* w, const KernArraysC& k, double& exc, double& nel, double* edens,
             int eflag) {
  const XCCoefRec& c = XCCoef;
  const auto a = arrays(k);
  const std::size_t n = xc_gga(ifun) ? 12 : 2;
  for (int i = 0; i < npts; ++i) {
    const double r = rho[i];
    // A NaN density also fails this test. Storing zeros clears values left from an earlier batch;
    // edens[i] is not touched.
    if (!(r >= thrsh)) {
      store(a, kPosC, n, i, Pt{});
      continue;
    }
    // The null pointer is acceptable only because closed_point does not read g for a local
    // functional; xc_gga must hold for all ids from 24 up.
    const Pt o = closed_point(ifun, c, r, xc_gga(ifun) ? g + 3 * i : nullptr);
    // exc and nel accumulate across calls, so the caller sets their starting values. With eps =
    // -0.6, r = 0.4 and w = 0.5, exc changes by -0.12 and nel by 0.2.
    exc += o[0] * r * w[i];
    nel += r * w[i];
    store(a, kPosC, n, i, o);
    if (eflag == 1) edens[i] = o[0] * r;
  }
}

void XCKernU(int ifun, int npts, double thrsh, const double* rhoa, const double* rhob,
             const double* ga, const double* gb, const double* w, const KernArraysU& k,
             double& exc, double& nel, double* edens, int eflag) {
  const XCCoefRec& c = XCCoef;
  const auto a = arrays(k);
  const bool gga = xc_gga(ifun);
  const std::size_t n = gga ? 20 : 5;
  // Stands in for the gradients of local functionals, whose ga and gb are then never read.
  static constexpr double kZero[3] = {0.0, 0.0, 0.0};
  for (int i = 0; i < npts; ++i) {
    // The screen uses the sum, so a point with one empty spin still passes.
    const double r = rhoa[i] + rhob[i];
    if (!(r >= thrsh)) {
      store(a, kPosU, n, i, Pt{});
      continue;
    }
    const Pt o = open_point(ifun, c, rhoa[i], rhob[i], gga ? ga + 3 * i : kZero, gga ? gb + 3 * i : kZero);
    exc += o[0] * r * w[i];
    nel += r * w[i];
    store(a, kPosU, n, i, o);
    if (eflag == 1) edens[i] = o[0] * r;
  }
}

void PtCompC(int ifun, int npts, double thr, const KernArraysC& k, int* map, int& nkept) {
  // The array counts here must match those in XCKernC, or stale arrays would be moved or live ones
  // left uncompacted.
  compact(arrays(k), xc_gga(ifun) ? 12 : 2, npts, thr, map, nkept, false);
}

void PtCompU(int ifun, int npts, double thr, const KernArraysU& k, int* map, int& nkept) {
  compact(arrays(k), xc_gga(ifun) ? 20 : 5, npts, thr, map, nkept, true);
}

}  // namespace xal
