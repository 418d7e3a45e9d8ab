// Sparse lists of significant basis functions: AOSortV/G/D2/D3.
#include "dft/aosort.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace xal {

namespace {

// Compresses dense function-by-point arrays into lists of the functions that matter at a point, as
// one running list across the points with an offset array marking where a point's entries stop.
// The public routines only pack their arrays into pointer tables and choose how many derivative
// orders enter the keep test and the bound; the template does the work. Because source and
// destination may share memory, the scan must run forward through points and functions.
constexpr int kWidth[4] = {1, 3, 6, 10};

// N + 1 arrays (orders 0..N). The keep test takes the first `nkeep`
// arrays; the bound of VMAX the first `nbound`.
template <int N>
void ao_sort(int npts, int ncf, double thr, int nkeep, int nbound, const double* const src[4],
             int* iend, int* iao, double* const dst[4], double* vmax) {
  iend[0] = 0;
  std::ptrdiff_t n = 0;
  double c[20];
  for (int p = 0; p < npts; ++p) {
    double m = 0.0;
    for (int i = 0; i < ncf; ++i) {
      // With ncf = 5, p = 1 and i = 2 this is element 7, and n is at most 7 there, so a write at
      // entry n cannot reach an element still to be read.
      const std::ptrdiff_t at = std::ptrdiff_t(p) * ncf + i;
      double keep = 0.0, bound = 0.0;
      int k = 0;
      for (int o = 0; o <= N; ++o)
        for (int d = 0; d < kWidth[o]; ++d, ++k) {
          c[k] = src[o][kWidth[o] * at + d];
          const double a = std::abs(c[k]);
          if (o < nkeep) keep = std::max(keep, a);
          if (o < nbound) bound = std::max(bound, a);
        }
      if (!(keep > thr)) continue;
      iao[n] = i + 1;
      k = 0;
      for (int o = 0; o <= N; ++o)
        for (int d = 0; d < kWidth[o]; ++d, ++k) dst[o][kWidth[o] * n + d] = c[k];
      m = std::max(m, bound);
      ++n;
    }
    iend[p + 1] = int(n);
    vmax[p] = m;
  }
}

}  // namespace

void AOSortV(int npts, int ncf, double thr, const double* vao, int* iend, int* iao, double* val,
             double* vmax) {
  const double* const src[4] = {vao};
  double* const dst[4] = {val};
  ao_sort<0>(npts, ncf, thr, 1, 1, src, iend, iao, dst, vmax);
}

void AOSortG(int npts, int ncf, double thr, const double* vao, const double* grad, int* iend,
             int* iao, double* val, double* lgrad, double* vmax) {
  const double* const src[4] = {vao, grad};
  double* const dst[4] = {val, lgrad};
  // A function kept for its gradient alone adds just its value to vmax: with thr 1e-10, value
  // 1e-12 and gradient 1e-8, it is listed but counts as 1e-12.
  ao_sort<1>(npts, ncf, thr, 2, 1, src, iend, iao, dst, vmax);
}

void AOSortD2(int npts, int ncf, double thr, const double* vao, const double* grad,
              const double* der2, int* iend, int* iao, double* val, double* lgrad, double* lder2,
              double* vmax) {
  const double* const src[4] = {vao, grad, der2};
  double* const dst[4] = {val, lgrad, lder2};
  ao_sort<2>(npts, ncf, thr, 3, 3, src, iend, iao, dst, vmax);
}

void AOSortD3(int npts, int ncf, double thr, const double* vao, const double* grad,
              const double* der2, const double* der3, int* iend, int* iao, double* val,
              double* lgrad, double* lder2, double* lder3, double* vmax) {
  const double* const src[4] = {vao, grad, der2, der3};
  double* const dst[4] = {val, lgrad, lder2, lder3};
  ao_sort<3>(npts, ncf, thr, 4, 4, src, iend, iao, dst, vmax);
}

}  // namespace xal
