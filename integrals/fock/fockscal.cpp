/*
 * Scales packed Fock triangles in place through a running index, with a separate diagonal factor,
 * so a matrix must pass through only once.
 */
#include "integrals/fock/fockscal.h"

#include <cstddef>

namespace xal {

void fockhalf(int ncf, int nfock, double* F, double thr) {
  if (nfock < 1) return;
  const double h = 0.5 * thr;
  std::size_t p = 0;
  for (int i = 1; i <= ncf; ++i) {
    for (int j = 1; j < i; ++j)
      for (int k = 0; k < nfock; ++k) F[p++] *= h;
    // Row i ends with its diagonal element; row 1 has nothing else.
    for (int k = 0; k < nfock; ++k) F[p++] *= thr;
  }
}

void fockscalu(int ncf, double* Fa, double* Fb, double thr) {
  const double d = 2.0 * thr;
  std::size_t p = 0;
  for (int i = 1; i <= ncf; ++i) {
    for (int j = 1; j < i; ++j, ++p) {
      Fa[p] *= thr;
      Fb[p] *= thr;
    }
    Fa[p] *= d;
    Fb[p] *= d;
    ++p;
  }
}

}  // namespace xal
