#include "integrals/deriv/forcasm.h"

#include <cstddef>
#include <cstdint>
#include <functional>

#include "framework/pool.h"
#include "integrals/engine/blkstate.h"
#include "integrals/engine/datlog.h"

namespace xal {

namespace {
using Idx = std::ptrdiff_t;
}  // namespace

void sel3cmp(int n, int m, const int* list, const double* X, double* Y) {
  for (int d = 0; d < 3; ++d)
    for (int i = 0; i < n; ++i) Y[i + Idx(n) * d] = X[(list[i] - 1) + Idx(m) * d];
}

void derlow3(int lmab, int nfab, int lmcd, int nfcd, int* const low[6]) {
  const LogicTables& t = logtab;
  const int eb = c3(lmab - 1) + 1, fb = c3(lmcd - 1) + 1;
  for (int d = 0; d < 3; ++d) {
    for (int e = eb; e <= nfab; ++e) low[d][e - eb] = t.nxyz[e][d + 1] > 0 ? t.idlow[e][d + 1] : 0;
    for (int f = fb; f <= nfcd; ++f)
      low[3 + d][f - fb] = t.nxyz[f][d + 1] > 0 ? t.idlow[f][d + 1] : 0;
  }
}

void dershift(int ngcq, int nq, const double* X, int nfab1, int nfcd1, int nfab, int nfcd,
              int lmab, int lmcd, double* Y, double* P, const double* W,
              const int* const low[6]) {
  const LogicTables& t = logtab;
  const Idx n = nq;
  const Idx xs = n * nfab1 * nfcd1 * ngcq;  // one section of X
  const Idx xf = n * nfab1;                 // one ket function of X
  const Idx yg = 9 * n * nfab * nfcd, pg = n * nfab * nfcd;
  const int eb = c3(lmab - 1) + 1, fb = c3(lmcd - 1) + 1;
  for (int g = 0; g < ngcq; ++g)
    for (int f = fb; f <= nfcd; ++f) {
      // Sections 1..4 at (e = 1, f), section 4 at f + d, section 1 at f - d.
      const double* x1 = X + xf * ((f - 1) + Idx(nfcd1) * g);
      const double *x2 = x1 + xs, *x3 = x2 + xs;
      const double* x4u[3];
      const double* x1l[3];
      double nfd[3];
      bool flo[3];
      for (int d = 0; d < 3; ++d) {
        x4u[d] = x1 + 3 * xs + xf * (t.idup[f][d + 1] - f);
        const int fl = low[3 + d][f - fb];
        nfd[d] = t.nxyz[f][d + 1];
        flo[d] = fl > 0;
        x1l[d] = flo[d] ? x1 + xf * (fl - f) : x1;
      }
      for (int e = eb; e <= nfab; ++e) {
        double* y = Y + yg * g + 9 * n * ((e - 1) + Idx(nfab) * (f - 1));
        double* p = P + pg * g + n * ((e - 1) + Idx(nfab) * (f - 1));
        // X rows of e + d and e - d, and n_d(e).
        const Idx r = n * (e - 1);
        Idx eup[3], elow[3];
        double ned[3];
        bool elo[3];
        for (int d = 0; d < 3; ++d) {
          const int el = low[d][e - eb];
          eup[d] = n * (t.idup[e][d + 1] - 1);
          ned[d] = t.nxyz[e][d + 1];
          elo[d] = el > 0;
          elow[d] = elo[d] ? n * (el - 1) : 0;
        }
        for (Idx q = 0; q < n; ++q) {
          p[q] = x1[r + q];
          double* yq = y + 9 * q;
          for (int d = 0; d < 3; ++d) {
            double a = x2[eup[d] + q];
            if (elo[d]) a -= ned[d] * x1[elow[d] + q];
            double c = x4u[d][r + q];
            if (flo[d]) c -= nfd[d] * x1l[d][r + q];
            yq[3 * d] = a;
            yq[3 * d + 1] = x3[eup[d] + q] + W[q + n * d] * x3[r + q];
            yq[3 * d + 2] = c;
          }
        }
      }
    }
}

void derframe(BlockState& st, int nq, int nij,
              const std::function<void(const double* V, const int* const low[6])>& body) {
  const QrtClass& c = st.qrtclass;
  BlkWork& w = st.blkwork;
  int iw = 0;
  getmem(std::int64_t(3) * nq, iw);
  sel3cmp(nq, nij, pool_ints(w.qi3, nq).data(), bl(w.cenij), bl(iw));
  const int nE = c.NIJ - c3(c.MIJ - 1), nF = c.NKL - c3(c.MKL - 1);
  int pos[6];
  int* low[6];
  for (int k = 0; k < 6; ++k) {
    const int len = k < 3 ? nE : nF;
    getmem4(len > 0 ? len : 1, pos[k]);
    low[k] = pool_start_ints(pos[k], len > 0 ? len : 1).data();
  }
  derlow3(c.MIJ, c.NIJ, c.MKL, c.NKL, low);
  body(bl(iw), low);
  relmem(6);
  relmem(1);
}

void forcasm(BlockState& st, int nq, int nfab1, int nfcd1, int nij, int ngcq) {
  const QrtClass& c = st.qrtclass;
  BlkWork& w = st.blkwork;
  derframe(st, nq, nij, [&](const double* V, const int* const low[6]) {
    const int nfab = c.NIJ, nfcd = c.NKL;
    const Idx ysize = Idx(9) * nq * nfab * nfcd * ngcq;
    w.dbat0 = int(w.blkbuf2 + ysize);
    dershift(ngcq, nq, bl(w.blkbuf), nfab1, nfcd1, nfab, nfcd, c.MIJ, c.MKL, bl(w.blkbuf2),
             bl(w.dbat0), V, low);
  });
}

}  // namespace xal
