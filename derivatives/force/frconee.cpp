/*
 * Builds the one-electron and nuclear parts of the force in the sequence set by FrcOneE. It forms
 * the energy-weighted density W from the orbitals on tape, adds the beta density to alpha for an
 * open shell, then lets the terms add themselves into two arrays: nuclear repulsion into F3, the
 * rest into F1. W pairs with the overlap derivatives, the total density with the other electronic
 * terms. The alpha density is put back at the end, because the two-electron pass reads alpha and
 * beta separately. The F1 tables shown between stages are therefore running totals, not single
 * terms.
 */
#include "derivatives/force/frconee.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "integrals/deriv/forcopt.h"
#include "derivatives/force/frcsvc.h"
#include "derivatives/force/int1pair.h"
#include "derivatives/force/vnepair.h"
#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/keys.h"
#include "framework/pool.h"
#include "framework/textutil.h"
#include "framework/timers.h"
#include "framework/units.h"
#include "integrals/setup/settings.h"
#include "jobfiles/tapes.h"
#include "molecule/geometry.h"

namespace xal {

namespace {

// Shared by the whole process; while it is null, force_term_seen has no effect.
ForceTermHook term_hook = nullptr;

// Minutes line "<title> cpu Elapsed = wall min".
void time_line(int iout, std::string_view title, double cpu, double wall) {
  io::write_line(iout, std::string(title) + fmt::F(cpu / 60.0, 8, 2) + " Elapsed = " +
                           fmt::F(wall / 60.0, 8, 2) + " min");
}

// One contraction block of the basis order: shell, contraction, first
// function (0-based) and size.
struct Block {
  int sh, g, off, n;
};

// The shell blocks in basis-function order (shells with word 4 < 0 have
// none and take no functions).
std::vector<Block> blocks_of(const int* inx, int ncs) {
  // A shell has w[3] + 1 contractions: with w[2] = 3 and w[3] = 1 it gives two blocks, at off and
  // off + 3. The offsets must follow the order of the density triangles, since STForce turns them
  // straight into packed indices.
  std::vector<Block> b;
  int off = 0;
  for (int s = 1; s <= ncs; ++s) {
    const int* w = inx + 12 * (s - 1);
    for (int g = 0; g <= w[3]; ++g) {
      b.push_back({s, g, off, w[2]});
      off += w[2];
    }
  }
  return b;
}

}  // namespace

// Collects the force in its own buffer cf, because the closing factor c_fepsi must scale the COSMO
// stages but not what F already holds. The cavity stage has to come after the potential stage,
// which fills the fseg values it reads.
void cosmo_forces(const int* inx, const double* basdat, const double* D, const double* q,
                  double weight, double* F, int na, int ncs, int ncf, int nprint) {
  const int iout = getivalf(key::iout);
  const int nratom = getivalf(key::c_nratom), nps = getivalf(key::c_nps);
  const int nip = getivalf(key::c_nip), lcavit = getivalf(key::c_lcavit);
  const ForceServices& s = frcsvc();
  PoolMark mark;
  PoolWord icf = 0, iac = 0, isc = 0, isa = 0, isq = 0, ipr = 0, isat = 0, ipi = 0, iai = 0;
  PoolWord isf = 0;
  getmem(3 * na, icf);
  getmem(3 * nratom, iac);
  getmem(3 * nps, isc);
  getmem(nps, isa);
  getmem(nps, isq);
  getmem(4 * nip, ipr);
  getmem4(nps, isat);
  getmem4(4 * nip, ipi);
  getmem4(nratom, iai);
  getmem(std::max(3 * nps, 1), isf);
  double* cf = bl(icf);
  int* satom = pool_start_ints(isat, nps).data();
  int* pint = pool_start_ints(ipi, 4 * nip).data();
  int* aint = pool_start_ints(iai, nratom).data();
  s.cosmo_rdata(bl(iac), bl(isc), bl(isa), bl(isq), satom, aint, nratom, nps);
  // Charges passed in replace those just read; the data file is still needed for coordinates,
  // areas and segment atoms.
  const double* charges = q ? q : bl(isq);
  int ierr = 0;
  std::string msg;
  s.reasude(nip, bl(ipr), pint, ierr, msg);
  if (ierr != 0) {
    io::write_line(iout, msg);
    fatalerr(7, "FORCE Module", "Error in COSMO Forces");
  }
  std::fill(cf, cf + 3 * na, 0.0);
  s.cosmo_dsurf(nratom, bl(iac), nps, bl(isc), satom, charges, bl(isa), nip, bl(ipr), pint, lcavit,
                cf, aint);
  // cosmo_dsurf adds an energy gradient, while the two later stages add forces. The sign is
  // therefore turned here, before they run; turning it later would reverse their parts as well.
  for (int i = 0; i < 3 * na; ++i) cf[i] = -cf[i];
  force_term("COSMO surface + nuclear (unscaled)", cf, na, nprint);
  double* fseg = bl(isf);
  std::fill(fseg, fseg + 3 * nps, 0.0);
  s.cosmo_dpot(D, cf, charges, bl(isc), inx, basdat, satom, nps, ncs, ncf, ncf * (ncf + 1) / 2,
               fseg);
  force_term("COSMO  + potential (unscaled)", cf, na, nprint);
  s.cosmo_dcavity(na, nratom, bl(iac), aint, nps, bl(isc), satom, bl(isa), charges, nip, bl(ipr),
                  pint, lcavit, fseg, cf, ierr, msg);
  if (ierr != 0) {
    io::write_line(iout, msg);
    fatalerr(7, "FORCE Module", "Error in COSMO Forces: " + rtrim(msg));
  }
  force_term("COSMO  + cavity (unscaled)", cf, na, nprint);
  const double fepsi = getrvalf(key::c_fepsi);
  for (int i = 0; i < 3 * na; ++i) cf[i] *= fepsi;
  force_term("COSMO total (scaled)", cf, na, nprint);
  for (int i = 0; i < 3 * na; ++i) F[i] += weight * cf[i];
}

void set_force_term_hook(ForceTermHook hook) { term_hook = hook; }

void force_term_seen(std::string_view title, const double* F, int na) {
  if (term_hook) term_hook(title, F, na);
}

void force_term(std::string_view title, const double* F, int na, int nprint) {
  force_term_seen(title, F, na);
  if (nprint <= 1) return;
  const int iout = getivalf(key::iout);
  io::write_line(iout, fmt::ld({title}));
  for (int i = 0; i < na; ++i)
    io::write_line(iout, fmt::ff("(I4,2X,3F13.7)", {i + 1, F[3 * i], F[3 * i + 1], F[3 * i + 2]}));
}

// The sign of nocc chooses between storing and adding, so an open shell needs the alpha call first
// and then the beta call with its count negated. Example with rhf, one orbital, C = (0.6, 0.8) and
// eps = -0.5: W becomes -0.36, -0.48, -0.64 in packed order.
void WDens(int ncf, int nocc, const double* C, const double* eps, double* W, bool rhf) {
  if (nocc == 0) return;
  const int nk = std::abs(nocc);
  const std::size_t n = std::size_t(ncf);
  std::size_t ij = 0;
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j <= i; ++j, ++ij) {
      double s = 0.0;
      for (int k = 0; k < nk; ++k) s += C[i + n * k] * C[j + n * k] * eps[k];
      if (nocc > 0)
        W[ij] = rhf ? 2.0 * s : s;
      else
        W[ij] += s;
    }
  }
}

long long RdWDens(bool rhf) {
  const int ncf = twelcom.ncf;
  const long long ntri = (long long)ncf * (ncf + 1) / 2;
  PoolWord iw = 0, ic = 0, ie = 0, ib = 0;
  // W is reserved before the scratch arrays so that relmem(3) can drop the orbitals, energies and
  // counts and leave W in place.
  getmem(ntri, iw);
  getmem((long long)ncf * ncf, ic);
  getmem(ncf, ie);
  getmem(2, ib);
  double *W = bl(iw), *C = bl(ic), *eps = bl(ie), *buf = bl(ib);
  if (rhf) {
    REA(C, ncf * ncf, 4, "evec_rhf");
    REA(eps, ncf, 4, "eval_rhf");
    REA(buf, 1, 4, "nocc_rhf");
    WDens(ncf, int(buf[0]), C, eps, W, true);
  } else {
    REA(C, ncf * ncf, 4, "evea_uhf");
    REA(eps, ncf, 4, "evaa_uhf");
    REA(buf, 2, 4, "nocc_uhf");
    const int nb = int(buf[1]);
    // An alpha count of 0 would leave W unset: clear it first.
    std::fill(W, W + ntri, 0.0);
    WDens(ncf, int(buf[0]), C, eps, W, false);
    // The beta orbitals may overwrite the alpha ones because the alpha sum is already in W. With
    // nb = 0 the call below returns at once and W stays the alpha part.
    REA(C, ncf * ncf, 4, "eveb_uhf");
    REA(eps, ncf, 4, "evab_uhf");
    WDens(ncf, -nb, C, eps, W, false);
  }
  relmem(3);
  return iw;
}

// v gathers Z_j (R_j - R_i)/r^3, which points towards the other centre, and the final subtraction
// turns it into repulsion. For unit charges at x = 0 and x = 2, f = 1/8 and v = 0.25, so the first
// centre gets -0.25 and the second, handled in its own turn of the outer loop, +0.25.
void NucRepF(int na, const double* xnuc, double* F, int field, const double* E) {
  for (int i = 0; i < na; ++i) {
    const double* ri = xnuc + 5 * i;
    double v[3] = {0.0, 0.0, 0.0};
    if (field == 1)
      for (int c = 0; c < 3; ++c) v[c] = -E[c];
    for (int j = 0; j < na; ++j) {
      const double* rj = xnuc + 5 * j;
      // Centres without charge take no part in the repulsion. The distance test below skips
      // coinciding centres, where the division by r^3 would blow up.
      if (j == i || std::abs(ri[0]) < 1e-10 || std::abs(rj[0]) < 1e-10) continue;
      const double d[3] = {rj[1] - ri[1], rj[2] - ri[2], rj[3] - ri[3]};
      const double r = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
      if (r < 1e-10) continue;
      const double f = rj[0] / (r * r * r);
      for (int c = 0; c < 3; ++c) v[c] += f * d[c];
    }
    for (int c = 0; c < 3; ++c) F[3 * i + c] -= ri[0] * v[c];
  }
}

// Contracts derivative integrals block pair by block pair. The energy gradient holds D dT - W dS,
// so the force takes the overlap part with a plus and the kinetic and field parts with a minus.
void STForce(const int* inx, int field, const double* E, const double* basdat, int ncs,
             const double* D, const double* W, double* F) {
  const auto w = std::make_unique<Int1PairWork>();
  std::vector<double> dS(kInt1PairMax), dT(kInt1PairMax), X(kInt1PairMax), Y(kInt1PairMax),
      tmp(kInt1PairMax);
  const bool with_field = field == 1 && (E[0] != 0.0 || E[1] != 0.0 || E[2] != 0.0);
  const std::vector<Block> blk = blocks_of(inx, ncs);
  for (std::size_t ia = 0; ia < blk.size(); ++ia) {
    const Block& a = blk[ia];
    const int atA = inx[12 * (a.sh - 1) + 1] - 1;
    for (std::size_t ib = 0; ib <= ia; ++ib) {
      const Block& b = blk[ib];
      const int atB = inx[12 * (b.sh - 1) + 1] - 1;
      const int na = a.n, nb = b.n, nab = na * nb;
      Int1Pair(*w, a.sh, b.sh, a.g, b.g, basdat, dS.data(), inx, 1, 0, 0);
      Int1Pair(*w, a.sh, b.sh, a.g, b.g, basdat, dT.data(), inx, 2, 0, 0);
      if (with_field) {
        std::fill_n(X.begin(), 3 * nab, 0.0);
        std::fill_n(Y.begin(), 3 * nab, 0.0);
        for (int c = 1; c <= 3; ++c) {
          const double ec = E[c - 1];
          if (ec == 0.0) continue;
          Int1Pair(*w, a.sh, b.sh, a.g, b.g, basdat, tmp.data(), inx, 1, c, 0);
          for (int m = 0; m < 3 * nab; ++m) X[m] += ec * tmp[m];
          // A dipole integral changes when both centres move together, so the second centre's
          // derivative is not minus the first's. It is computed with the shells swapped and stored
          // transposed: element kb * na + ka goes to ka * nb + kb, the layout of X.
          Int1Pair(*w, b.sh, a.sh, b.g, a.g, basdat, tmp.data(), inx, 1, c, 0);
          for (int d = 0; d < 3; ++d)
            for (int ka = 0; ka < na; ++ka)
              for (int kb = 0; kb < nb; ++kb)
                Y[d * nab + ka * nb + kb] += ec * tmp[d * nab + kb * na + ka];
        }
      }
      double fa[3] = {0.0, 0.0, 0.0}, fb[3] = {0.0, 0.0, 0.0};
      for (int ka = 0; ka < na; ++ka) {
        const long long I = a.off + ka + 1;
        for (int kb = 0; kb < nb; ++kb) {
          const long long J = b.off + kb + 1;
          // Can happen only inside a diagonal block, where it drops the upper half that the packed
          // triangles do not hold.
          if (J > I) continue;
          // Zero-based packed index: I = 3, J = 2 gives 3 + 2 - 1 = 4, the fifth element.
          // Off-diagonal elements are stored once but occur twice in the trace, hence the factor 2
          // below.
          const long long ij = I * (I - 1) / 2 + J - 1;
          const double f2 = I == J ? 1.0 : 2.0;
          const double w = f2 * W[ij], p = f2 * D[ij];
          const int m = ka * nb + kb;
          for (int d = 0; d < 3; ++d) {
            const double st = w * dS[d * nab + m] - p * dT[d * nab + m];
            fa[d] += st;
            // Overlap and kinetic integrals do not change when both centres shift together, so the
            // second centre gets the exact opposite. The two parts cancel when both blocks sit on
            // the same atom.
            fb[d] -= st;
            if (with_field) {
              fa[d] -= p * X[d * nab + m];
              fb[d] -= p * Y[d * nab + m];
            }
          }
        }
      }
      for (int d = 0; d < 3; ++d) {
        F[3 * atA + d] += fa[d];
        F[3 * atB + d] += fb[d];
      }
    }
  }
}

void FrcOneE(bool rhf, double* work, const int* inx, int nprint) {
  const double c0 = cpusecs(), w0 = wallsecs();
  const int field = int(extfield[0]);
  const double E[3] = {extfield[2], extfield[3], extfield[4]};
  const int iout = getivalf(key::iout);
  const int na = twelcom.na, ncf = twelcom.ncf, ncs = twelcom.ncs;
  const long long ntri = (long long)ncf * (ncf + 1) / 2;
  const double* basdat = work + twelcom.ibas - 1;
  const double* xnuc = work + twelcom.inuc - 1;
  double* D = work + getivalf(key::ldensi) - 1;
  double* F1 = work + getivalf(key::lforc1) - 1;
  double* F3 = work + getivalf(key::lforc3) - 1;
  const double* DB = rhf ? nullptr : work + getivalf(key::ldensB) - 1;

  const double* W = work + RdWDens(rhf) - 1;
  // From here to the subtraction near the end, "ldensi" holds the total density instead of alpha.
  // A return added in between would hand the wrong density to the two-electron pass.
  if (!rhf)
    for (long long i = 0; i < ntri; ++i) D[i] += DB[i];

  NucRepF(na, xnuc, F3, field, E);
  force_term("nucrep", F3, na, nprint);
  STForce(inx, field, E, basdat, ncs, D, W, F1);
  force_term("s1+t1", F1, na, nprint);
  VneForce(na, inx, basdat, xnuc, ncs, ncf, int(ntri), D, F1);
  force_term("ele-nuc", F1, na, nprint);
  const int npsp = getivalf(key::npsp);
  if (npsp > 0) {
    // The threshold passed is a tenth of thr1, so thr1 = 1e-10 gives 1e-11.
    frcsvc().pspforcd(na, npsp, ncf, ncs, inx, xnuc, basdat, D, 0.1 * FORCOPT.thr1, F1);
    force_term("Pseudopotential contribution", F1, na, nprint);
  }
  // Enters the key as 0 when it is absent, so that the test below finds a value.
  if (!ivalexf(key::cosmo)) setival(key::cosmo, 0);
  double ccpu = 0.0, cwall = 0.0;
  if (getivalf(key::cosmo) != 0) {
    const double c1 = cpusecs(), w1 = wallsecs();
    cosmo_forces(inx, basdat, D, nullptr, 1.0, F1, na, ncs, ncf, nprint);
    ccpu = cpusecs() - c1;
    cwall = wallsecs() - w1;
    time_line(iout, "Master CPU time for COSMO      gradient =", ccpu, cwall);
  }
  if (!rhf)
    for (long long i = 0; i < ntri; ++i) D[i] -= DB[i];
  // The COSMO time has its own line and is taken out here, so the two lines do not overlap.
  time_line(iout, "Master CPU time for 1e part of gradient =", cpusecs() - c0 - ccpu,
            wallsecs() - w0 - cwall);
  io::flush(iout);
}

}  // namespace xal
