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

void derlist3(int lmab, int nfab, int lmcd, int nfcd, int cnt[6], int* const lists[6]) {
  const LogicTables& t = logtab;
  for (int k = 0; k < 6; ++k) cnt[k] = 0;
  for (int e = c3(lmab - 1) + 1; e <= nfab; ++e)
    for (int d = 0; d < 3; ++d)
      if (t.nxyz[e][d + 1] > 0) lists[d][cnt[d]++] = e;
  for (int f = c3(lmcd - 1) + 1; f <= nfcd; ++f)
    for (int d = 0; d < 3; ++d)
      if (t.nxyz[f][d + 1] > 0) lists[3 + d][cnt[3 + d]++] = f;
}

void dershift(int ngcq, int nq, const double* X, int nfab1, int nfcd1, int nfab, int nfcd,
              int lmab, int lmcd, double* Y, double* P, const double* W, const int cnt[6],
              const int* const lists[6]) {
  const LogicTables& t = logtab;
  const Idx n = nq;
  const Idx xs = n * nfab1 * nfcd1 * ngcq;  // one section of X
  const Idx yg = 9 * n * nfab * nfcd, pg = n * nfab * nfcd;
  const int eb = c3(lmab - 1) + 1, fb = c3(lmcd - 1) + 1;
  // X(q, e, f, g, s) column; Y(., q, e, f, g) column; P column.
  auto xc = [&](int e, int f, int g, int s) {
    return X + n * ((e - 1) + Idx(nfab1) * ((f - 1) + Idx(nfcd1) * g)) + xs * (s - 1);
  };
  auto yc = [&](int e, int f, int g) { return Y + yg * g + 9 * n * ((e - 1) + Idx(nfab) * (f - 1)); };
  for (int g = 0; g < ngcq; ++g) {
    for (int f = fb; f <= nfcd; ++f) {
      for (int e = eb; e <= nfab; ++e) {
        double* y = yc(e, f, g);
        const double* x1 = xc(e, f, g, 1);
        const double* x3 = xc(e, f, g, 3);
        double* p = P + pg * g + n * ((e - 1) + Idx(nfab) * (f - 1));
        for (Idx q = 0; q < n; ++q) p[q] = x1[q];
        for (int d = 0; d < 3; ++d) {
          const double* xa = xc(t.idup[e][d + 1], f, g, 2);
          const double* xb = xc(t.idup[e][d + 1], f, g, 3);
          const double* xcc = xc(e, t.idup[f][d + 1], g, 4);
          const double* w = W + n * d;
          for (Idx q = 0; q < n; ++q) {
            double* yq = y + 9 * q + 3 * d;
            yq[0] = xa[q];
            yq[1] = xb[q] + w[q] * x3[q];
            yq[2] = xcc[q];
          }
        }
      }
      for (int d = 0; d < 3; ++d)
        for (int k = 0; k < cnt[d]; ++k) {
          const int e = lists[d][k];
          const double nd = t.nxyz[e][d + 1];
          const double* xl = xc(t.idlow[e][d + 1], f, g, 1);
          double* y = yc(e, f, g) + 3 * d;
          for (Idx q = 0; q < n; ++q) y[9 * q] -= nd * xl[q];
        }
    }
  }
  for (int d = 0; d < 3; ++d)
    for (int g = 0; g < ngcq; ++g)
      for (int k = 0; k < cnt[3 + d]; ++k) {
        const int f = lists[3 + d][k];
        const double nd = t.nxyz[f][d + 1];
        for (int e = eb; e <= nfab; ++e) {
          const double* xl = xc(e, t.idlow[f][d + 1], g, 1);
          double* y = yc(e, f, g) + 3 * d + 2;
          for (Idx q = 0; q < n; ++q) y[9 * q] -= nd * xl[q];
        }
      }
}

void derframe(BlockState& st, int nq, int nij,
              const std::function<void(const double* V, const int cnt[6], int* const lists[6])>&
                  body) {
  const QrtClass& c = st.qrtclass;
  BlkWork& w = st.blkwork;
  int iw = 0;
  getmem(std::int64_t(3) * nq, iw);
  sel3cmp(nq, nij, pool_ints(w.qi3, nq).data(), bl(w.cenij), bl(iw));
  const int nE = c.NIJ - c3(c.MIJ - 1), nF = c.NKL - c3(c.MKL - 1);
  int pos[6];
  int* lists[6];
  for (int k = 0; k < 6; ++k) {
    const int len = k < 3 ? nE : nF;
    getmem4(len > 0 ? len : 1, pos[k]);
    lists[k] = pool_start_ints(pos[k], len > 0 ? len : 1).data();
  }
  int cnt[6];
  derlist3(c.MIJ, c.NIJ, c.MKL, c.NKL, cnt, lists);
  body(bl(iw), cnt, lists);
  relmem(6);
  relmem(1);
}

void forcasm(BlockState& st, int nq, int nfab1, int nfcd1, int nij, int ngcq) {
  const QrtClass& c = st.qrtclass;
  BlkWork& w = st.blkwork;
  derframe(st, nq, nij, [&](const double* V, const int cnt[6], int* const lists[6]) {
    const int nfab = c.NIJ, nfcd = c.NKL;
    const Idx ysize = Idx(9) * nq * nfab * nfcd * ngcq;
    w.dbat0 = int(w.blkbuf2 + ysize);
    dershift(ngcq, nq, bl(w.blkbuf), nfab1, nfcd1, nfab, nfcd, c.MIJ, c.MKL, bl(w.blkbuf2),
             bl(w.dbat0), V, cnt, lists);
  });
}

}  // namespace xal
