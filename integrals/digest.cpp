/*
 * Adds the integrals of one primitive pass, held for the listed quartets only, into block buffers
 * that span all quartets. intdig1 sums plain values and hands classes with sp shells on to a
 * second digestion, while intdigg weights each value by a quartet's coefficient products. Both
 * check the task word first and share the first-batch flag: bit 0 set means store instead of add,
 * and the digestion then clears it for later passes.
 */
#include "integrals/digest.h"

#include <cstddef>
#include <string>

#include "framework/fatal.h"
#include "framework/pool.h"
#include "integrals/blkwork.h"
#include "integrals/datlog.h"
#include "integrals/qrtclass.h"
#include "integrals/settings.h"
#include "integrals/spdig.h"

namespace xal {

namespace {

using Idx = std::ptrdiff_t;

// Source rows are packed by list index, target rows by block position. With nlist 3, nbls 10, nfij
// 4, element e = 2, f = 1 starts at bufp[3], and qlist[0] = 5 sends it to bufc[14]. Quartets off
// the list keep what the buffer held, even when storing.
template <bool Store>
void sweep(int nlist, const double* bufp, Idx ldp, Idx ldpe, double* bufc, Idx ldc, Idx ldce,
           const int* qlist, int e1, int e2, int f1, int f2) {
  for (int f = f1; f <= f2; ++f)
    for (int e = e1; e <= e2; ++e) {
      const double* p = bufp + (e - 1) * ldp + (f - 1) * ldpe;
      // The extra -1 lets the 1-based positions in qlist index c directly.
      double* c = bufc + (e - 1) * ldc + (f - 1) * ldce - 1;
      if constexpr (Store)
        for (int m = 0; m < nlist; ++m) c[qlist[m]] = p[m];
      else
        for (int m = 0; m < nlist; ++m) c[qlist[m]] += p[m];
    }
}

}  // namespace

void digword_check(const char* routine) {
  const std::string& w = twelcom.taskwd;
  if (w == "fock") return;
  if (w == "shif" || w == "forc" || w == "hess")
    fatalerr(1, routine, "\"" + w + "\" digestion is not available in this build");
  fatalerr(1, routine, "unknown task word \"" + w + "\"");
}

void digfock(int& flag, int nbls, int nlist, const double* bufp, int nfij, int nfkl, double* bufc,
             const int* qlist) {
  (void)nfkl;
  const QrtClass& q = qrtclass;
  const int eb = c3(q.MIJ - 1) + 1, fb = c3(q.MKL - 1) + 1;
  const Idx ldp = nlist, ldpe = Idx(nlist) * nfij, ldc = nbls, ldce = Idx(nbls) * nfij;
  auto region = [&](int e1, int e2, int f1, int f2) {
    if (flag & 1)
      sweep<true>(nlist, bufp, ldp, ldpe, bufc, ldc, ldce, qlist, e1, e2, f1, f2);
    else
      sweep<false>(nlist, bufp, ldp, ldpe, bufc, ldc, ldce, qlist, e1, e2, f1, f2);
  };
  // Three regions form an L: the corner with both e > et and f > ft is left untouched.
  if (twelcom.taskwd == "shif") {
    const int et = c3(q.LIJ - 1), ft = c3(q.LKL - 1);
    region(eb, et, fb, ft);
    region(et + 1, c3(q.LIJ), fb, ft);
    region(eb, et, ft + 1, c3(q.LKL));
  } else {
    region(eb, q.NIJ, fb, q.NKL);
  }
  // Cleared only after the last region, since every region reads the flag to choose between
  // storing and adding.
  if (flag & 1) flag = 0;
}

void intdig1(int& ifirst, int nbls, int nlist, int nfij, int nfkl, int ia, int ib, int ic,
             int id, int ijord, int klord, int nij, int nkl) {
  digword_check("intdig1");
  int f = ifirst;
  const int* qlist = pool_ints(blkwork.qi5, nlist).data();
  digfock(f, nbls, nlist, bl(blkwork.recef), nfij, nfkl, bl(blkwork.blkbuf2), qlist);
  if (qrtclass.NSP != 0) {
    // digfock may have cleared f, so the sp digestion restarts from the caller's flag.
    f = ifirst;
    if (twelcom.iroute == 1)
      spdig1(f, nbls, nlist, nfij, nfkl, ia, ib, ic, id, ijord, klord, nij, nkl);
    else
      spdig2(f, nbls, nlist, nfij, nfkl, ia, ib, ic, id, ijord, klord);
  }
  ifirst = f;
}

void gdigfock(int& ifirst, const double* bufp, int nfij, int nfkl, int nbls, double* bufg,
              const int* qlist, int nlist, int ngcon, const double* qcoef) {
  (void)nfkl;
  const QrtClass& c = qrtclass;
  const int eb = c3(c.MIJ - 1) + 1, fb = c3(c.MKL - 1) + 1;
  // In bufg the combination runs fastest, then the quartet, then e and f.
  const Idx G = ngcon, ldg = G * nbls;
  const bool first = ifirst & 1;
  for (int f = fb; f <= c.NKL; ++f)
    for (int e = eb; e <= c.NIJ; ++e) {
      const double* p = bufp + Idx(nlist) * ((e - 1) + Idx(nfij) * (f - 1));
      double* g = bufg + ldg * ((e - 1) + Idx(nfij) * (f - 1));
      for (int m = 0; m < nlist; ++m) {
        const double v = p[m];
        const Idx q0 = qlist[m] - 1;
        double* gq = g + G * q0;
        const double* cq = qcoef + G * q0;
        // A zero adds nothing later, but the first pass must still write zeros over the buffer's
        // old content.
        if (v == 0.0) {
          if (first)
            for (Idx t = 0; t < G; ++t) gq[t] = 0.0;
        } else if (first) {
          for (Idx t = 0; t < G; ++t) gq[t] = v * cq[t];
        } else {
          for (Idx t = 0; t < G; ++t) gq[t] += v * cq[t];
        }
      }
    }
  if (first) ifirst = 0;
}

void intdigg(int& ifirst, int nbls, int nlist, int nfij, int nfkl, int ia, int ib, int ic, int id,
             int ngcon, int gbuf) {
  (void)ia, (void)ib, (void)ic, (void)id;
  digword_check("intdigg");
  if (qrtclass.NSP != 0)
    fatalerr(1, "intdigg", "a class with sp shells and general contraction is not supported");
  const int* qlist = pool_ints(blkwork.qi5, nlist).data();
  gdigfock(ifirst, bl(blkwork.recef), nfij, nfkl, nbls, bl(gbuf), qlist, nlist, ngcon,
           bl(blkwork.qgv));
}

}  // namespace xal
