// Exchange-correlation potential of a batch: the weighted sum of the
// component kernels named in XCCoef, or one whole B97-type kernel.
#include "dft/xcpot.h"

#include <cmath>

#include "dft/xcfock.h"
#include "dft/xcfunset.h"
#include "dft/xckernels.h"

namespace xal {

namespace {

// Ids from here on run one whole kernel and take nothing from XCCoef.
constexpr int kB97First = 24;
constexpr double kCbrtHalf = 0.7937005259840998;  // 2^(-1/3)
constexpr int kClosed = 1, kOpen = 0;

using B97C = void (*)(const double &, const double &, double &, double &, double &);
using B97U = void (*)(const double &, const double &, const double &, const double &, double &,
                      double &, double &, double &, double &);

// 24 B97, 25 B97-1, 26 B97-2, 27 and above HCTH/407.
B97C b97_closed(int ifun) {
  // Every id other than 24 to 26 falls through to HCTH, even those below 24; the callers use the
  // pointer only for ids from kB97First up.
  return ifun == 24 ? xcB97C : ifun == 25 ? xcB971C : ifun == 26 ? xcB972C : xcHCTHC;
}
B97U b97_open(int ifun) {
  return ifun == 24 ? xcB97U : ifun == 25 ? xcB971U : ifun == 26 ? xcB972U : xcHCTHU;
}

inline double dot3(const double *a, const double *b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Closed shell, one point of total density r and alpha gradient gr: eps, v
// and the gradient coefficient f.
void closed_point(int ifun, const XCCoefRec &c, double r, const double *gr, double &eps, double &v,
                  double &f) {
  // The one cube root of the point; the alpha root is scaled from it below. For r = 8, r13 = 2 and
  // ra13 = 1.587, the cube root of 4.
  const double r13 = std::cbrt(r);
  eps = c.slater * c.cx * r13;
  v = c.slater * c.cxv * r13;
  f = 0;
  // Id 1 stops at Slater exchange, whatever the other coefficients hold.
  if (ifun == 1) return;
  double e, vk, d, d2, d3;
  // The two VWN forms exclude each other: when both coefficients are nonzero, only vwn is added.
  // The closed kernel reads just the first density, here the total, and does not set d.
  if (c.vwn != 0) {
    xcVWN(r, r, kClosed, e, vk, d);
    eps += c.vwn * e;
    v += c.vwn * vk;
  } else if (c.vwn5 != 0) {
    xcVWN5(r, r, kClosed, e, vk, d);
    eps += c.vwn5 * e;
    v += c.vwn5 * vk;
  }
  if (!xc_gga(ifun)) return;
  const double ra = 0.5 * r, ra13 = kCbrtHalf * r13, ra43 = ra * ra13;
  const double saa = dot3(gr, gr), ga = std::sqrt(saa);
  // Takes e and vk by reference, so it must run right after its kernel, before the next one
  // overwrites them. w scales e and vk only; fk must arrive already weighted.
  auto add = [&](double w, double fk) {
    eps += w * e;
    v += w * vk;
    f += fk;
  };
  if (c.b88 != 0) {
    xcB88C(ra43, ra13, ga, e, vk, d);
    // The B88, OPTX and LYP derivatives enter without the factor 2 that the PW91 and PBE ones get.
    add(c.b88, c.b88 * d);
  }
  if (c.optx != 0) {
    xcOPTXC(ra43, ra13, ga, e, vk, d);
    add(c.optx, c.optx * d);
  }
  if (c.p86l != 0 || c.p86nl != 0) {
    xcP86C(ra, saa, c.p86l, c.p86nl, e, vk, d);
    // The kernel was given both coefficients, so the weight here is 1. The 4 is 2 dE/dsaa +
    // dE/dsab for a term in the total gradient alone, where dE/dsab = 2 dE/dsaa.
    add(1.0, 4 * d);
  }
  if (c.pw91x != 0) {
    xcPW91xC(ra, saa, e, vk, d);
    add(c.pw91x, 2 * c.pw91x * d);
  }
  if (c.pw91l != 0 || c.pw91nl != 0) {
    xcPW91cC(ra, saa, c.pw91l, c.pw91nl, e, vk, d);
    add(1.0, 4 * d);
  }
  if (c.lyp != 0) {
    xcLYPC(ra, ra13, saa, e, vk, d);
    add(c.lyp, c.lyp * d);
  }
  if (c.pbex != 0) {
    double vb, db;
    // The open-shell kernel is called with equal spins; vb and db repeat the alpha values by
    // symmetry and are dropped.
    xcPBEx(ra, ra, saa, saa, e, vk, vb, d, db);
    add(c.pbex, 2 * c.pbex * d);
  }
  if (c.pbec != 0) {
    double vb;
    xcPBEc(ra, ra, saa, saa, saa, e, vk, vb, d, d2, d3);
    // d2 equals d by symmetry and is not used. With d = 0.1 and d3 = 0.2 the sum is 0.4, the same
    // as 4 d above.
    add(c.pbec, c.pbec * (2 * d + d3));
  }
}

// Open shell, one point: eps, va, vb and the gradient coefficients faa, fbb,
// fab.
struct OpenOut {
  // No member has a default, so whoever fills the record must set all six.
  double eps, va, vb, faa, fbb, fab;
};

void open_point(int ifun, const XCCoefRec &c, double ra, double rb, const double *gra,
                const double *grb, OpenOut &o) {
  const double ra13 = std::cbrt(ra), rb13 = std::cbrt(rb);
  const double ra43 = ra * ra13, rb43 = rb * rb13;
  // Energy per electron, hence the division: ra + rb must be above zero, which a positive thrsh in
  // XCPotU ensures. One empty spin is fine: with ra = 1 and rb = 0 this gives slater times sx.
  o.eps = c.slater * c.sx * (ra43 + rb43) / (ra + rb);
  o.va = c.slater * c.sxv * ra13;
  o.vb = c.slater * c.sxv * rb13;
  o.faa = o.fbb = o.fab = 0;
  if (ifun == 1) return;
  double e, vka, vkb;
  // Like grad below, it reads the kernel outputs by reference, so each block must call its kernel
  // first.
  auto add = [&](double w) {
    o.eps += w * e;
    o.va += w * vka;
    o.vb += w * vkb;
  };
  if (c.vwn != 0) {
    xcVWN(ra, rb, kOpen, e, vka, vkb);
    add(c.vwn);
  } else if (c.vwn5 != 0) {
    xcVWN5(ra, rb, kOpen, e, vka, vkb);
    add(c.vwn5);
  }
  if (!xc_gga(ifun)) return;
  const double saa = dot3(gra, gra), sbb = dot3(grb, grb), sab = dot3(gra, grb);
  const double ga = std::sqrt(saa), gb = std::sqrt(sbb);
  double da, db, dab;
  // Weighted f's: faa += wa da, fbb += wb db, fab += wab dab.
  auto grad = [&](double wa, double wb, double wab) {
    o.faa += wa * da;
    o.fbb += wb * db;
    o.fab += wab * dab;
  };
  if (c.b88 != 0) {
    // Here, as in OPTX and LYP, potentials and derivatives alternate (vka, da, vkb, db); the other
    // kernels give both potentials first. All are plain doubles, so the compiler would not notice
    // a swap.
    xcB88U(ra, ra13, ra43, ga, rb, rb13, rb43, gb, e, vka, da, vkb, db);
    add(c.b88);
    grad(c.b88, c.b88, 0.0);
  }
  if (c.optx != 0) {
    xcOPTXU(ra, ra13, ra43, ga, rb, rb13, rb43, gb, e, vka, da, vkb, db);
    add(c.optx);
    grad(c.optx, c.optx, 0.0);
  }
  if (c.p86l != 0 || c.p86nl != 0) {
    xcP86U(ra, rb, saa, sbb, sab, c.p86l, c.p86nl, e, vka, vkb, da, db, dab);
    add(1.0);
    // The coefficients went into the kernel; 2, 2, 1 only turn plain derivatives into faa, fbb and
    // fab.
    grad(2.0, 2.0, 1.0);
  }
  if (c.pw91x != 0) {
    xcPW91xU(ra, rb, saa, sbb, e, vka, vkb, da, db);
    add(c.pw91x);
    grad(2 * c.pw91x, 2 * c.pw91x, 0.0);
  }
  if (c.pw91l != 0 || c.pw91nl != 0) {
    xcPW91cU(ra, rb, saa, sbb, sab, c.pw91l, c.pw91nl, e, vka, vkb, da, db, dab);
    add(1.0);
    grad(2.0, 2.0, 1.0);
  }
  if (c.lyp != 0) {
    xcLYPU(ra, rb, saa, sbb, sab, e, vka, da, vkb, db, dab);
    add(c.lyp);
    grad(c.lyp, c.lyp, c.lyp);
  }
  if (c.pbex != 0) {
    xcPBEx(ra, rb, saa, sbb, e, vka, vkb, da, db);
    add(c.pbex);
    grad(2 * c.pbex, 2 * c.pbex, 0.0);
  }
  if (c.pbec != 0) {
    xcPBEc(ra, rb, saa, sbb, sab, e, vka, vkb, da, db, dab);
    add(c.pbec);
    grad(2 * c.pbec, 2 * c.pbec, c.pbec);
  }
}

}  // namespace

void XCPotC(int ifun, int npts, double thrsh, int mode, const double *rho, const double *grd,
            const double *w, double *v, double *g, double &exc, double &nel, double *edens) {
  const bool gga = xc_gga(ifun);
  const bool b97 = ifun >= kB97First;
  const B97C kb97 = b97_closed(ifun);
  const XCCoefRec c = XCCoef;
  for (int k = 0; k < npts; ++k) {
    const double r = rho[k];
    // Written as a negation because r < thrsh is false for a NaN and would let it through.
    if (!(r >= thrsh)) {
      v[k] = 0;
      if (gga) g[3 * k] = g[3 * k + 1] = g[3 * k + 2] = 0;
      continue;
    }
    // Copied before g is written, since g may be the same storage as grd. Ids without a gradient
    // get zeros and grd is not touched.
    const double gr[3] = {gga ? grd[3 * k] : 0, gga ? grd[3 * k + 1] : 0, gga ? grd[3 * k + 2] : 0};
    double eps, vk, f;
    if (b97) {
      double d;
      // This kernel takes the alpha density, so a total of 0.6 enters as 0.3, unlike closed_point,
      // which takes the total.
      kb97(0.5 * r, dot3(gr, gr), eps, vk, d);
      f = 2 * d;
    } else {
      closed_point(ifun, c, r, gr, eps, vk, f);
    }
    if (gga)
      for (int i = 0; i < 3; ++i) g[3 * k + i] = f * gr[i];
    // exc and nel are added to, never reset, so sums run on over batches and the caller must zero
    // them first. r is used rather than rho[k], which v may overwrite.
    exc += w[k] * eps * r;
    nel += w[k] * r;
    v[k] = vk;
    edens[k] = mode == 1 ? eps * r : eps;
  }
}

void XCPotU(int ifun, int npts, double thrsh, const double *rhoa, const double *rhob,
            const double *grda, const double *grdb, const double *w, double *va, double *vb,
            double *ga, double *gb, double &exc, double &nel, double *edens) {
  const bool gga = xc_gga(ifun);
  const bool b97 = ifun >= kB97First;
  const B97U kb97 = b97_open(ifun);
  const XCCoefRec c = XCCoef;
  for (int k = 0; k < npts; ++k) {
    const double ra = rhoa[k], rb = rhob[k], r = ra + rb;
    // The test is on the sum, so a point with one spin empty is still evaluated.
    if (!(r >= thrsh)) {
      va[k] = vb[k] = 0;
      if (gga)
        for (int i = 0; i < 3; ++i) ga[3 * k + i] = gb[3 * k + i] = 0;
      continue;
    }
    double a[3] = {0, 0, 0}, b[3] = {0, 0, 0};
    if (gga)
      for (int i = 0; i < 3; ++i) {
        a[i] = grda[3 * k + i];
        b[i] = grdb[3 * k + i];
      }
    OpenOut o;
    if (b97) {
      double da, db;
      kb97(ra, rb, dot3(a, a), dot3(b, b), o.eps, o.va, o.vb, da, db);
      o.faa = 2 * da;
      o.fbb = 2 * db;
      // The kernel returns no mixed-spin derivative, so the cross term is set to zero by hand.
      o.fab = 0;
    } else {
      open_point(ifun, c, ra, rb, a, b, o);
    }
    if (gga)
      for (int i = 0; i < 3; ++i) {
        // Both gradients are already copied in full, so ga and gb may overwrite grda and grdb
        // although each output needs both spins.
        ga[3 * k + i] = o.faa * a[i] + o.fab * b[i];
        gb[3 * k + i] = o.fbb * b[i] + o.fab * a[i];
      }
    exc += w[k] * o.eps * r;
    nel += w[k] * r;
    va[k] = o.va;
    vb[k] = o.vb;
    edens[k] = o.eps * r;
  }
}

}  // namespace xal
