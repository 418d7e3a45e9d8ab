// Delocalised internal coordinates from the compact B rows.
#include <algorithm>
#include <cstddef>
#include <string>

#include "framework/fortfmt.h"
#include "framework/geomutil.h"
#include "framework/linalg_lapack.h"
#include "optimizer/intcoords/intcutil.h"
#include "optimizer/intcoords/optimizer.h"

namespace xal {

// G is the upper triangle packed by columns: G(j, i), j <= i, at
// j + i(i-1)/2 (1-based). The compact rows are 12 entries per primitive.
void MakeDIC(int N, int np, int nd, int iprnt, std::span<const int> ktyp, double* bd, int* bi,
             double* G, double* eig, int* ifail, double* U, int& ierr) {
  (void)N;
  ierr = -1;
  if (iprnt >= 4) intc::out("\n Generating Delocalized Internal Coordinates");

  // G = B B^T over the shared Cartesian indices of two compact rows.
  std::size_t ij = 0;
  for (int i = 0; i < np; ++i) {
    const int ni = 3 * prim_atoms(ktyp[std::size_t(i)]);
    const int* ii = bi + 12 * std::size_t(i);
    const double* di = bd + 12 * std::size_t(i);
    for (int j = 0; j <= i; ++j) {
      const int nj = 3 * prim_atoms(ktyp[std::size_t(j)]);
      const int* jj = bi + 12 * std::size_t(j);
      const double* dj = bd + 12 * std::size_t(j);
      double s = 0.0;
      for (int k = 0; k < ni; ++k)
        for (int l = 0; l < nj; ++l)
          if (ii[k] == jj[l]) s += di[k] * dj[l];
      G[ij++] = s;
    }
  }

  // The nd largest eigenpairs; the B rows are the solver's work now.
  const char jobz = 'V', range = 'I', uplo = 'U';
  const int il = std::min(np, np - nd + 1), iu = np;
  const double vl = 0.0, vu = 0.0, abstol = 1e-10;
  int m = 0, info = 0;
  const int ldz = std::max(np, 1);
  dspevx_(&jobz, &range, &uplo, &np, G, &vl, &vu, &il, &iu, &abstol, &m, eig, U, &ldz, bd, bi,
          ifail, &info, 1, 1, 1);
  ierr = info;
  if (info != 0) {
    intc::out("\n  ***ERROR*** Unable to Diagonalize B*B(t) in <MakeDIC>");
    return;
  }

  if (iprnt >= 6) {
    std::string t = "\n   Non-Zero Eigenvalues of B*B(t):";
    for (int k = 0; k < nd; ++k) t += (k % 6 == 0 ? "\n " : "") + fmt::F(eig[k], 12, 6);
    intc::out(t + "\n\n  Preliminary Set of Delocalized Internal Coordinates:");
    prmat6(nd, np, nd, U);
  }
  if (nd < 1 || eig[0] >= 1e-7) {
    if (iprnt >= 3) intc::out("\n There are " + fmt::I(np - nd, 6) + " Redundant primitive internals");
    ierr = 0;
  } else {
    intc::out("\n  ***ERROR*** B*B(t) Has Small or Zero Eigenvalues in <MakeDIC>\n"
              "     Check the Atomic Connectivity");
    ierr = -1;
  }
}

}  // namespace xal
