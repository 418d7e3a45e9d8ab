#include "framework/basfun.h"

#include <cblas.h>

#include <algorithm>
#include <cstdlib>
#include <span>
#include <vector>

#include "framework/optread.h"
#include "framework/pool.h"
#include "framework/shelltypes.h"

namespace xal {

namespace {

// D (packed) := f * C^T C, C nocc x n; the n x n product goes to n^2
// pool words, released before the return.
void density(int n, int nocc, const double* C, double f, double* D) {
  if (n < 1) return;
  const std::size_t ntri = std::size_t(n) * (n + 1) / 2;
  if (nocc < 1) {
    std::fill(D, D + ntri, 0.0);
    return;
  }
  PoolWord iw = 0;
  getmem(PoolWord(n) * n, iw);
  const std::span<double> full = pool_doubles(iw, PoolWord(n) * n);
  // Only the upper triangle is written (and read); beta = 0 ignores the rest.
  cblas_dsyrk(CblasColMajor, CblasUpper, CblasTrans, n, nocc, f, C, nocc, 0.0, full.data(), n);
  std::size_t pos = 0;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) D[pos++] = full[j + std::size_t(i) * n];
  relmem(1);
}

}  // namespace

void nfunat(int natoms, int nshells, const int* shells, int* counts) {
  zeroi(std::span<int>(counts, natoms > 0 ? natoms : 0), natoms);
  for (int s = 0; s < nshells; ++s) {
    const int type = shells[4 * s];
    const int atom = shells[4 * s + 2];
    const int ngc = shells[4 * s + 3];
    counts[atom - 1] += (ngc + 1) * shell_functions(type);
  }
}

void densrhf(int n, int nocc, const double* C, double* D) { density(n, nocc, C, 2.0, D); }

void densuhf(int n, int nalpha, int nbeta, const double* Ca, const double* Cb, double* Da,
             double* Db) {
  density(n, nalpha, Ca, 1.0, Da);
  density(n, nbeta, Cb, 1.0, Db);
}

void mocolmap(int n, int m, const int* map, const double* source, double* target) {
  for (int i = 1; i <= n; ++i) {
    const int col = map[i - 1];
    for (int k = 1; k <= m; ++k)
      target[(k - 1) + std::size_t(col - 1) * m] = source[(i - 1) + std::size_t(k - 1) * n];
  }
}

void symfmap(int nf, int nimg, const int* perm, const int* images, int* target) {
  for (int i = 1; i <= nf; ++i)
    for (int j = 1; j <= nimg; ++j) {
      const int v = images[(j - 1) + 7 * (i - 1)];
      const int w = std::abs(perm[std::abs(v) - 1]);
      target[(j - 1) + 7 * (perm[i - 1] - 1)] = v < 0 ? -w : w;
    }
}

int ifirstgt(int n, const double* list, double x) {
  if (n < 1) return 0;
  for (int i = 0; i < n; ++i)
    if (list[i] > x) return i;
  return n;
}

}  // namespace xal
