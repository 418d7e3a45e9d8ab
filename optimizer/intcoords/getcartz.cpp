// Back-transformation of a delocalised step through the z-matrix of the
// primitive set.
#include <cblas.h>

#include <algorithm>
#include <climits>
#include <cstddef>

#include "framework/fortfmt.h"
#include "framework/units.h"
#include "molecule/zmatconv.h"
#include "optimizer/intcoords/intcutil.h"
#include "optimizer/intcoords/transform.h"
#include "optimizer/intcoords/zcoord.h"

namespace xal {

void PrimTOZ(int N, const double* p, const int* iprim, double* Z) {
  int j = 0;
  for (int c = 1; c <= 3; ++c)
    for (int k = c + 1; k <= N; ++k) Z[std::size_t(c - 1) * N + std::size_t(k - 1)] = p[iprim[j++] - 1];
}

void ReorCOOR(int N, const int* iord, const double* xin, double* xout) {
  for (int k = 0; k < N; ++k) std::copy_n(xin + 3 * k, 3, xout + 3 * (iord[k] - 1));
}

void GetCARTZ(int N, int nd, const double* qstar, double* dq, primint& prim, const double* U,
              int iprnt, double* p, const zmatmap& zm, double* x, std::int64_t free, double* work,
              int& ierr) {
  using W = std::int64_t;
  const int np = prim.np, n3 = 3 * N;
  const W room = std::max<W>(n3, np);
  const W L = 7 * W(N) + room;
  ierr = int(std::clamp<W>(free - L, INT_MIN, INT_MAX));
  intc::need_words(free, L, "GetCARTZ");
  std::fill_n(prim.wt.begin(), np, 1.0);
  if (iprnt >= 2) intc::out("\n New Cartesian Coordinates Obtained by Z-Matrix Construction");

  double* copy = work;  // x before reordering, then q
  double* Z = work + room;
  std::fill_n(Z, n3, 0.0);
  for (int ncyc = 1;; ++ncyc) {
    cblas_dgemv(CblasColMajor, CblasNoTrans, np, nd, 1.0, U, np, dq, 1, 1.0, p, 1);
    PrimTOZ(N, p, zm.iprim.data(), Z);
    zmatcart(N, std::span<const double>(Z, std::size_t(n3)), zm.iz, x);
    if (zm.flag != 0) {
      std::copy_n(x, n3, copy);
      ReorCOOR(N, zm.iord.data(), copy, x);
    }
    int rc = 0;
    PrimBMAT(N, x, prim, 1, 0, 2, 1.0, iprnt, nullptr, p, rc);
    if (rc != 0) {
      ierr = -1;
      return;
    }
    double* q = copy;
    AtxVEC(np, nd, p, U, q);
    double rms = 0.0;
    bool conv = false;
    IntDEV(ncyc, nd, qstar, q, 5.0e-9, iprnt, rms, conv);
    if (conv) {
      io::write_lines(6, fmt::ld({"z-matrix converged in ", ncyc, " cycles"}));
      ierr = 0;
      return;
    }
    if (ncyc > 30) {
      intc::out("\n  ***ERROR*** Exceeded allowed number of iterative cycles in GetCARTZ");
      ierr = -1;
      return;
    }
    for (int k = 0; k < nd; ++k) dq[k] = qstar[k] - q[k];
  }
}

}  // namespace xal
