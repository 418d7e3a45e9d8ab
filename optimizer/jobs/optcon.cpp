// Constrained steps in Cartesian coordinates: penalty functions, and
// Lagrange multipliers with the oscillation watch.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "framework/atoms.h"
#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/keys.h"
#include "framework/linalg.h"
#include "framework/units.h"
#include "optimizer/intcoords/intcutil.h"
#include "optimizer/jobs/optstate.h"
#include "optimizer/step/optstep.h"

namespace xal {
namespace {

// The gradient and Hessian over all centres (nt3 = 3 (natoms + ndum)) with
// the constraint terms of `mode` (1 Lagrange, 2 penalty): the real atoms'
// gradient and Hessian embedded, ConGRAD/ConHESS, then the real-atom
// block symmetrised and, when only dummy atoms are fixed, projected.
void constrained_terms(int mode, const CartSystem& m, const conrec& con, const StepOptions& o, double* xc,
                       const double* grad, const double* hessc, double* g, double* H, double* bcon,
                       double* work) {
  const int N = m.natoms, NT = N + m.ndum, n3 = 3 * N, nt3 = 3 * NT, ncon = con.ncon();
  const std::size_t real = std::size_t(n3) * n3;
  // The three blocks and two vectors are exactly what terms_work counts: with 3 atoms and 1 dummy,
  // 3*81 + 2*12 = 267 doubles. A further array here needs terms_work raised too.
  double *T = work, *U = T + real, *S = U + real, *w1 = S + real, *w2 = w1 + nt3;
  // g needs room for nt3 + ncon entries in both modes. The entries past the real atoms start from
  // zero, since grad does not cover them.
  std::fill_n(g, nt3 + ncon, 0.0);
  std::copy_n(grad, n3, g);
  ConGRAD(NT, ncon, mode, con.ictyp.data(), con.rcon.data(), con.ic.data(), xc, g, bcon);
  std::fill_n(H, std::size_t(nt3) * nt3, 0.0);
  CpyMAT(n3, n3, nt3, hessc, H);
  ConHESS(NT, ncon, mode, con.ictyp.data(), con.ic.data(), xc, bcon, w1, w2, H);
  symcart(N, m.ntrans, m.atimage, m.symops, w1, 1e-8, g);
  // H has leading dimension nt3, while the symmetry and projection calls work on the real atoms
  // alone, so their block is packed into S first. The last copy puts back just that block from T;
  // the dummy atoms' rows and columns stay as ConHESS left them.
  CpyMAT(n3, nt3, n3, H, S);
  SymHESS(N, m.ntrans, m.atimage, m.symops, S, U, U, 1e-8, T);
  // Each dummy atom brings three fixed coordinates, so equality means that no real coordinate is
  // fixed: with 2 dummies, nfix = 6 passes and nfix = 7 does not. A fixed real atom ties the
  // molecule to the frame, and overall motion is then no longer free.
  if (m.nfix == 3 * m.ndum) {
    if (o.project == 0) {
      if (o.iprnt >= 2) intc::out("\n Projection of Translations/Rotations Skipped by Request");
    } else {
      ProjTRO(N, xc, o.project, o.iprnt, S, U, T);
    }
  }
  CpyMAT(n3, n3, nt3, T, H);
}

// Work of constrained_terms: three real blocks and two vectors.
std::int64_t terms_work(int n3, int nt3) { return 3 * std::int64_t(n3) * n3 + 2 * std::int64_t(nt3); }

// Repeats the test made in constrained_terms; change both together or the printed title will be
// wrong.
const char* hessian_title(const CartSystem& m, const StepOptions& o) {
  return m.nfix == 3 * m.ndum && o.project > 0 ? "   Hessian Matrix after Projection"
                                                 : "   Hessian Matrix (unprojected)";
}

}  // namespace

// The constraints enter only through the penalty terms in g and H, so the step has nt3 - nfix
// variables and no multipliers. Fixed coordinates are taken out before the diagonalisation and put
// back once the step is scaled; in between, the vectors have length nvar.
void OPTPEN(int ncycle, const CartSystem& m, const conrec& con, const StepOptions& o, int& ndiis,
            double energy, double eold, double* xc, const double* grad, const double* hessc,
            double* dxc, double* diisx, double* diisg, std::int64_t lwork, double* work,
            double& rmsgrad, bool& cnvgd) {
  const int iprnt = o.iprnt, N = m.natoms, n3 = 3 * N, nt3 = 3 * (N + m.ndum), ncon = con.ncon();
  const int nvar = nt3 - m.nfix;
  if (iprnt >= 2) intc::out("\n   Using Penalty Function Algorithm\n");
  const std::int64_t nn = std::int64_t(nt3) * nt3, g1 = o.gdiis + 1;
  // The terms in gdiis are not carved in this function: take itself is handed to
  // quasi_newton_step, which can carve on from the same block.
  memneed(lwork,
          3 * nn + std::int64_t(nt3) * ncon + 7 * std::int64_t(nt3) + terms_work(n3, nt3) + g1 * g1 +
              std::int64_t(nt3) * o.gdiis + g1 + ncon,
          6, "OPTPEN");
  intc::Carver take{work};
  double *H = take(nn), *V = take(nn), *W = take(nn), *bcon = take(std::int64_t(nt3) * ncon);
  double *g = take(nt3 + ncon), *gr = take(nt3), *B = take(nt3), *d = take(nt3), *gx = take(nt3),
         *v = take(nt3);
  constrained_terms(2, m, con, o, xc, grad, hessc, g, H, bcon, take(terms_work(n3, nt3)));
  const bool fixed = m.nfix > 0;
  if (fixed) {
    RmFIX(nt3, m.ifix, g, H, false, nvar, gr, V);
    std::copy_n(V, std::int64_t(nvar) * nvar, H);
  } else {
    std::copy_n(g, nt3, gr);
  }
  rmsgrad = rms(nvar, gr, nvar);
  std::copy_n(H, std::int64_t(nvar) * nvar, V);
  diagonalise(nvar, V, W, B, iprnt, hessian_title(m, o));
  int nconx = 0, ns = 0, nneg = 0;
  SelMODES(nvar, 0, iprnt, V, B, o.modescreen, gr, 1.0e-8, nconx, ns);
  // The limits come before the count, so nneg describes the eigenvalues the step will use.
  LimEIGV(ns, 1.0e-4, 25.0, B);
  NumNEG(ns, B, nneg);
  // With fixed coordinates the step has nvar entries and must be expanded, so it goes to d;
  // otherwise it is written straight into dxc.
  double* step = fixed ? d : dxc;
  // A minimum search: no mode is followed.
  int mode = 0;
  quasi_newton_step(ncycle, ns, nvar, o, !fixed, rmsgrad, nneg, ndiis, mode, V, B, W, xc, gr, diisx, diisg, v,
                    take, step);
  ScalSTEP(nvar, o.dmax, iprnt, step);
  const double* gfull = g;
  if (fixed) {
    ExpFIX(N, m.ndum, nt3, m.ifix, d, gr, dxc, gx);
    gfull = gx;
  }
  CnvCART(N, m.symbols, xc, dxc, gfull, energy, eold, iprnt, o.gtol, o.dtol, o.etol, nneg, 0, cnvgd);
  cycle_summary(ncycle, energy, rmsgrad, rms(n3, dxc, ns), iprnt);
  // On convergence xc is left alone and stays the geometry that energy and grad belong to.
  // Otherwise both the step and the new coordinates are symmetrised, so that rounding does not
  // build up over the cycles.
  if (!cnvgd) {
    symcart(N, m.ntrans, m.atimage, m.symops, v, 1e-8, dxc);
    for (int k = 0; k < nt3; ++k) xc[k] += dxc[k];
    symcart(N, m.ntrans, m.atimage, m.symops, v, 1e-8, xc);
  }
}

// The multipliers are variables too: xc, dxc and g hold nt3 coordinates followed by ncon
// multipliers, so 3 atoms with one constraint and no dummies give D = 10. Callers have to look at
// losc and ierr besides cnvgd, since both early returns leave cnvgd false and add no step to xc.
void OPTCON(int ncycle, const CartSystem& m, const conrec& con, const StepOptions& o, int& mode,
            double energy, double eold, double* xc, const double* grad, double* hessc, double* dxc,
            double* modevec, int& lagcyc, double* ehist, double* chist, int& nosc, bool& losc,
            std::int64_t lwork, double* work, double& rmsgrad, bool& cnvgd, int& ierr) {
  ierr = 0;
  cnvgd = false;
  const int iprnt = o.iprnt, N = m.natoms, n3 = 3 * N, nt3 = 3 * (N + m.ndum), ncon = con.ncon();
  const int D = nt3 + ncon, nvar = D - m.nfix, negts = o.ts ? 1 : 0;
  if (iprnt >= 2) intc::out("\n   Using Lagrange Multiplier Algorithm\n");
  const std::int64_t nt = std::int64_t(nt3) * nt3, dd = std::int64_t(D) * D;
  memneed(lwork, nt + 4 * dd + std::int64_t(nt3) * ncon + 10 * std::int64_t(D) + terms_work(n3, nt3), 6,
          "OPTCON");
  intc::Carver take{work};
  double *H = take(nt), *L = take(dd), *V = take(dd), *W = take(dd), *WV = take(dd),
         *bcon = take(std::int64_t(nt3) * ncon);
  double *g = take(D), *gr = take(D), *B = take(D), *F = take(D), *d = take(D), *gx = take(D),
         *xsave = take(D), *we = take(D), *tw = take(terms_work(n3, nt3));
  std::vector<int> indx(static_cast<std::size_t>(D)), ifl(static_cast<std::size_t>(D));

  // The Lagrangian's gradient, then the oscillation watch.
  std::fill_n(g, D, 0.0);
  std::copy_n(grad, n3, g);
  // This gradient serves the oscillation test; constrained_terms clears and rebuilds g in the
  // loop, so changes made to it here do not reach the step.
  ConGRAD(N + m.ndum, ncon, 1, con.ictyp.data(), con.rcon.data(), con.ic.data(), xc, g, bcon);
  ChkOSCIL(lagcyc, D, ncon, con.ictyp.data(), con.ic.data(), iprnt, o.gtol, energy, xc, xsave, dxc, g, ehist,
           chist, nosc, losc);
  if (losc) return;

  const bool fixed = m.nfix > 0;
  double scale = 1.0;
  int ns = 0, nneg = 0, ncm = 0, negreq = 0;
  for (;;) {
    constrained_terms(1, m, con, o, xc, grad, hessc, g, H, bcon, tw);
    LagHESS(nt3, ncon, H, bcon, L);
    if (fixed) {
      RmFIX(D, m.ifix, g, L, false, nvar, gr, V);
      std::copy_n(V, std::int64_t(nvar) * nvar, L);
    } else {
      std::copy_n(g, D, gr);
    }
    std::copy_n(L, std::int64_t(nvar) * nvar, V);
    diagonalise(nvar, V, W, B, iprnt, hessian_title(m, o));
    SelMODES(nvar, ncon, iprnt, V, B, o.modescreen, gr, 1.0e-8, ncm, ns);
    LimEIGV(ns, 1.0e-4, 25.0, B);
    NumNEG(ns, B, nneg);
    if (nneg > ncm) ConMODES(nvar - ncon, ncm, nvar, nneg, B, V, iprnt, we, WV, indx.data(), ifl.data());
    // At a constrained minimum the Lagrangian's Hessian has one negative eigenvalue per
    // independent constraint, and a transition state adds one: a single constraint mode in such a
    // search asks for 1 + 1 = 2.
    negreq = ncm + negts;
    rmsgrad = rms(nvar, gr, ns);
    FormSTEP(ncycle, ns, nvar, ncm, nneg, negreq, mode, iprnt, V, B, gr, F, modevec, fixed ? d : dxc, ierr);
    if (ierr != -1) break;
    // One rescaled attempt; a second failure undoes the scaling.
    ScalHESS(n3, iprnt, B, hessc, scale);
    // After the second failure scale is back at 1.0, and the function returns with ierr still -1.
    if (scale == 1.0) return;
  }
  ScalSTEP(nvar, o.dmax, iprnt, fixed ? d : dxc);
  const double* gfull = gr;
  if (fixed) {
    ExpFIX(N, m.ndum, D, m.ifix, d, gr, dxc, gx);
    gfull = gx;
  }
  CnvCON(N, N + m.ndum, ncon, m.symbols, xc, dxc, gfull, energy, eold, iprnt, o.gtol, o.dtol, o.etol, nneg,
         negreq, cnvgd);
  cycle_summary(ncycle, energy, rmsgrad, rms(D, dxc, ns), iprnt);
  if (nosc >= 6 && !cnvgd) {
    intc::out("\n ** PERSISTENT OSCILLATORY BEHAVIOUR **\n"
              "    This is the best structure you are likely to get.\n"
              "    If unsatisfactory, try using the Penalty function\n"
              "    algorithm and then tidy up using Lagrange multipliers");
    // Ended as converged, but the criteria are not met: say so.
    const std::string why =
        "**WARNING** Optimization ended by persistent oscillation: the convergence criteria are not met";
    intc::out(why);
    const int log = getivalf(key::icond);
    io::write_line(log, why);
    io::flush(log);
    // Setting cnvgd makes the next line return before the update, so the last step is not added to
    // the structure.
    cnvgd = true;
  }
  if (cnvgd) return;
  // gx is free as scratch once CnvCON has read the gradient. The update runs over D and so moves
  // the multipliers with the coordinates.
  symcart(N, m.ntrans, m.atimage, m.symops, gx, 1e-8, dxc);
  for (int k = 0; k < D; ++k) xc[k] += dxc[k];
  symcart(N, m.ntrans, m.atimage, m.symops, gx, 1e-8, xc);
}

}  // namespace xal
