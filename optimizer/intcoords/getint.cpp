// The forward transformation of one cycle: coordinate values, gradient and
// Hessian over the optimisation coordinates, with the symmetry reduction,
// the constraints and the primitive weights of a new coordinate set.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "framework/atoms.h"
#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/geomutil.h"
#include "framework/linalg.h"
#include "framework/textutil.h"
#include "optimizer/intcoords/intcutil.h"
#include "optimizer/intcoords/transform.h"

namespace xal {

IntcRunState& intc_run_state() {
  static IntcRunState state;
  return state;
}

void intc_reset() { intc_run_state() = IntcRunState{}; }

void ElimSYM(int np, int ndf, int& nd, int n3, double thrsh, int iprnt, double* U, double* g,
             double* q, int ihess, double* Bp) {
  const std::size_t n = std::size_t(np), m = std::size_t(n3);
  int kept = 0;
  for (int i = 0; i < ndf; ++i) {
    if (!(std::abs(g[i]) > thrsh)) continue;
    if (kept != i) {
      std::copy_n(U + n * std::size_t(i), n, U + n * std::size_t(kept));
      q[kept] = q[i];
      g[kept] = g[i];
      if (ihess == kHessCart) std::copy_n(Bp + m * std::size_t(i), m, Bp + m * std::size_t(kept));
    }
    ++kept;
  }
  if (iprnt >= 3) intc::out(" Eliminated" + fmt::I(ndf - kept, 5) + " Coordinates due to Symmetry");
  if (kept == nd) {
    if (iprnt >= 5) {
      intc::out("\n   Final Set of Delocalized Internal Coordinates");
      prmat6(nd, np, nd, U);
    }
  } else {
    intc::out("**WARNING** Wrong Number of Internal Coordinates\n  Should be: " + fmt::I(nd, 3) +
              "  Found: " + fmt::I(kept, 3));
    nd = kept;
  }
}

void PrimWGT(int np, int nact, int nconx, int iprnt, const double* U, double* wt) {
  const std::size_t n = std::size_t(np);
  for (int p = 0; p < np; ++p) {
    double w = 0.0;
    for (int k = 0; k < nact; ++k) w += U[std::size_t(p) + n * std::size_t(k)] * U[std::size_t(p) + n * std::size_t(k)];
    wt[p] = std::abs(w) < 1e-7 ? 0.0 : w;
  }
  if (iprnt >= 5) {
    std::string t = "\n  Primitive Weights in Final Non-Redundant Optimization Space\n";
    for (int p = 0; p < np; ++p)
      t += "\n  Weight for primitive " + fmt::I(p + 1, 5) + " is  " + fmt::F(wt[p], 10, 6);
    intc::out(t);
  }
  for (int k = nact; k < nact + nconx; ++k)
    for (int p = 0; p < np; ++p)
      if (wt[p] == 0.0 && std::abs(U[std::size_t(p) + n * std::size_t(k)]) > 1e-7) wt[p] = 1.0;
}

void ElimPRIM(int nd, primint& prim, double thrsh, int iprnt, double* U, double* pval) {
  const int np = prim.np;
  if (std::none_of(prim.wt.begin(), prim.wt.begin() + np, [&](double w) { return w < thrsh; }))
    return;
  int removed[7] = {0, 0, 0, 0, 0, 0, 0};
  std::vector<int> from;
  from.reserve(std::size_t(np));
  for (int p = 0; p < np; ++p) {
    if (prim.wt[std::size_t(p)] >= thrsh) {
      from.push_back(p);
    } else {
      const int t = prim.ktyp[std::size_t(p)];
      if (t >= 1 && t <= 7) ++removed[t - 1];
    }
  }
  const int kept = int(from.size());
  for (int k = 0; k < kept; ++k) {
    const std::size_t s = std::size_t(from[std::size_t(k)]), d = std::size_t(k);
    prim.ktyp[d] = prim.ktyp[s];
    std::copy_n(prim.klist.begin() + std::ptrdiff_t(4 * s), 4, prim.klist.begin() + std::ptrdiff_t(4 * d));
    prim.wt[d] = prim.wt[s];
    prim.ref[d] = prim.ref[s];
    if (pval) pval[d] = pval[s];
  }
  // U (kept, nd) in place: every element moves to a place at or before its own.
  for (int j = 0; j < nd; ++j)
    for (int k = 0; k < kept; ++k)
      U[std::size_t(k) + std::size_t(kept) * j] = U[std::size_t(from[std::size_t(k)]) + std::size_t(np) * j];
  for (int p = kept; p < np; ++p) {
    prim.ktyp[std::size_t(p)] = 0;
    std::fill_n(prim.klist.begin() + std::ptrdiff_t(4 * p), 4, 0);
    prim.wt[std::size_t(p)] = 0.0;
    prim.ref[std::size_t(p)] = 0.0;
  }
  prim.np = kept;
  if (iprnt >= 3) {
    static constexpr const char* kNames[6] = {" Stretches", " Bends", " Out-of-Plane Bends",
                                              " Torsions", " Colinear bends", " Perpendicular bends"};
    std::string t = "\n Eliminating Redundant Primitive Internals from Space";
    for (int k = 0; k < 6; ++k)
      if (removed[k] > 0) t += "\n  Removed " + fmt::I(removed[k], 6) + kNames[k];
    intc::out(t + "\n There are now " + fmt::I(kept, 6) + " Primitive Internals");
  }
}

void GetINT(int ncyc, int N, std::span<const std::string> symbols, double* x,
            std::string_view pgrp, int& nd, const conrec& con, std::span<int> map, int& nconx,
            bool skiphess, int iprnt, int& ihess, int iupdat, int idtyp, const double* gx,
            double* Hx, primint& prim, int npold, int nmap, const int* pmap, bool pchanged,
            int iregen, double bskal, int& nact, double* U, double* pval, double* Hp,
            const double* Uold, int ielim, int& iunit, const double* gold, const double* dqold,
            double* q, double* gq, double* Hq, std::int64_t free, double* work, int& ierr) {
  ierr = 0;
  const int n3 = 3 * N, ncon = con.ncon();
  const std::string pg = rtrim(pgrp);
  const bool linear = pg == "c*v" || pg == "d*h";
  bool newset = ncyc == 1 || iregen > 0;
  int ndf = nd;
  if (newset) {
    ndf = linear ? N - 1 : std::max(3 * N - 6, nd);
    nconx = ncon;
  }
  int np = prim.np;
  std::fill_n(prim.wt.begin(), np, 1.0);

  // The first stage's need, checked as one block.
  using W = std::int64_t;
  const bool src0 = ihess == kHessCart;
  const W k = src0 ? 2 : 1;
  const W m = src0 ? 2 * W(n3) * nd + 3 * W(n3) * ndf + W(n3) * np : 0;
  const W need1 = std::max(W(n3) * ndf * k + 2 * W(np), m);
  intc::need_words(free, need1, "GetINT");
  auto stage = [&](W need, std::string_view tag) { memneed(free, need, int(tag.size()), tag); };

  if (src0) intc_run_state().thrsh = 1.0e-9;
  const double thrsh = intc_run_state().thrsh;

  // Layout of one pass: B, B+ (source 0), then the scratch of BINVERT or
  // IterGRAD, placed for the first pass's count (a rebuilt set has fewer).
  const W nb = W(n3) * ndf;
  double* B = work;
  double* Bp = work + nb;
  double* scratch = work + nb * k;
  int binv = 0;
  auto pass = [&]() -> bool {
    stage(nb * k + W(ndf) * n3 + 6 * W(ndf) + n3, "GetINT-1");
    int rc = 0;
    DelBMAT(N, x, prim, 1, 1, 1, bskal, iprnt, ndf, U, B, pval, rc);
    if (src0) {
      stage(nb * k + 2 * W(ndf) * ndf, "GetINT-2");
      BINVERT(N, ndf, iprnt, B, scratch, scratch + W(ndf) * ndf, Bp, binv);
    }
    AtxVEC(np, ndf, pval, U, q);
    double* rhs = scratch + W(ndf) * n3;
    IterGRAD(N, ndf, B, gx, iprnt, scratch, rhs, rhs + ndf, rhs + 2 * ndf, gq, ierr);
    return ierr == 0;
  };

  if (!pass()) return;
  if (newset) {
    if (nd != ndf) ElimSYM(np, ndf, nd, n3, thrsh, iprnt, U, gq, q, ihess, Bp);
    if (ncon <= 0) {
      nact = nd;
    } else {
      stage(W(np) * ncon + W(np) * (nd + ncon), "GetINT-3");
      double* C = work;
      double* P = work + W(np) * ncon;
      ConVECS(nd, np, ncon, con.iprim, con.ncomp, con.wcomp, con.iprimc, U, thrsh, iprnt,
              map.data(), nconx, C, P);
      SchmCONS(nd, np, nconx, C, thrsh, iprnt, P, nact, map.data(), U, ierr);
      if (ierr != 0) return;
      ndf = nd;
      if (!pass()) return;
    }
    PrimWGT(np, nact, nconx, iprnt, U, prim.wt.data());
  }

  if (!(skiphess && iregen >= 0)) {
    std::vector<std::string> lab(symbols.begin(), symbols.begin() + N);
    std::vector<int> ian(static_cast<std::size_t>(N));
    GetAtNo(N, lab, ian.data());
    if (ihess == kHessCart && binv != 0) {
      intc::out("**WARNING** Problems Transforming Hessian to Internal Coordinates");
      ihess = kHessDefault;
    }
    if (ihess == kHessCart) {
      stage(2 * nb + W(n3) * np + 2 * W(n3) * nd, "GetINT-4");
      double* BP = work + 2 * nb;
      double* Sp = BP + W(n3) * np;
      HesC2INT(N, nd, idtyp, iprnt, x, gq, Hx, prim, bskal, U, Bp, BP, Sp, Sp + W(n3) * nd, Hq);
      stage(W(np) * nd + W(np) * np, "GetINT-5");
      std::vector<int> iat(static_cast<std::size_t>(N)), icov(static_cast<std::size_t>(np));
      HesPRIM(N, ian.data(), x, nd, Hx, iprnt, prim, U, iat.data(), icov.data(), work,
              work + W(np) * nd, Hq);
    } else if (ihess == kHessDefault) {
      if (iprnt >= 3) intc::out(" Setting Up Default Hessian");
      DefHESI(nd, prim, nconx, x, ian.data(), work, U, Hq);
    } else if (ihess == kHessUnit) {
      if (iprnt >= 3) intc::out(" Initial Hessian is a Unit Matrix");
      unitmat(nd, 1.0, Hq);
    } else if (iregen > 0) {
      if (iprnt >= 3) intc::out(" Updating Hessian Over Primitive Internals");
      const W mx = std::max(np, npold);
      stage(3 * mx + 2 * W(npold) + W(npold) * np + 2 * W(np) + W(nd) * np, "GetINT-6");
      intc::Carver take{work};
      double *goldp = take(mx), *dqp = take(mx), *gp = take(mx), *c1 = take(npold),
             *c2 = take(npold), *M = take(W(npold) * np), *v = take(np), *r = take(np),
             *Wc = take(W(nd) * np);
      PrimUPDV(nd, np, npold, gold, dqold, gq, U, Uold, goldp, dqp, gp);
      if (pchanged) RemapPRIM(np, npold, nmap, iunit, pmap, c1, c2, M, goldp, dqp, Hp, gp);
      UpdHESS(np, iupdat, iprnt, dqp, gp, goldp, v, r, Hp);
      CongTR(nd, np, Hp, U, Wc, Hq);
    } else if (ihess == kHessUpdate) {
      stage(2 * W(nd), "GetINT-6");
      UpdHESS(nd, iupdat, iprnt, dqold, gq, gold, work, work + nd, Hq);
    }

    if (ncyc == 1 && iregen > 0) {
      if (ihess == kHessCart) {
        stage(2 * W(n3) * np + 2 * W(np) * np + 2 * W(np), "GetINT-7");
        intc::Carver take{work};
        double *Bprim = take(W(n3) * np), *wk = take(W(np) * np), *wgt = take(np),
               *eig = take(np), *G = take(W(np) * np), *Gi = take(W(np) * n3);
        int rc = 0;
        GenINV(N, x, prim, iprnt, Bprim, wk, wgt, eig, G, Gi, rc);
        if (rc == 0) {
          HesC2PRIM(n3, np, Hx, Gi, iprnt, Bprim, Hp);
        } else {
          intc::out("**WARNING** Problems Transforming Hessian to Primitive Internals");
          ihess = kHessDefault;
        }
      }
      if (ihess == kHessUnit) {
        if (iprnt >= 3) intc::out(" Initial Primitive Hessian is a Unit Matrix");
        unitmat(np, 1.0, Hp);
        iunit = 1;
      } else if (ihess != kHessCart) {
        if (iprnt >= 2) intc::out(" Setting up Default Primitive Hessian");
        DefHPRIM(prim, nconx, x, ian.data(), Hp);
      }
    }
    ihess = kHessCart;
  }

  if (iregen > 0) return;
  if (ncyc == 1 && ielim == -1) ElimPRIM(nd, prim, thrsh, iprnt, U, pval);
}

}  // namespace xal
