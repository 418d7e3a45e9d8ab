/*
 * Takes the integrals of a shell pair from primitives to packed spherical blocks. d1shell unpacks
 * the shell table, d1coefs and d1pref supply the factors of a primitive pair, d1accum sums the
 * primitives into res, and d1sphpack reduces those sums in place once all are added. The caller
 * must set res before the first sum.
 */
#include "derivatives/force/d1shell.h"

#include <cmath>
#include <cstring>

#include "framework/fatal.h"
#include "framework/shelltypes.h"
#include "integrals/onel/onepair.h"
#include "integrals/onel/sphtr.h"
#include "framework/shlang.h"

namespace xal {

D1Shell d1shell(const int* inx, int ish, std::string_view routine) {
  const int* w = inx + 12 * (ish - 1);
  if (w[11] == kShellSphericalI)
    fatalerr(1, routine, "spherical i shells (type 13) have no spherical transformation", ish);
  D1Shell s{};
  s.type = w[11];
  s.code = shlang(inx, ish);
  s.n = w[2];
  s.c = ncomp(s.code);
  s.first = w[0];
  s.last = w[4];
  return s;
}

void d1coefs(const double* row, const D1Shell& s, int g, double* kappa) {
  if (s.type == kShellSP) {
    kappa[0] = row[1];
    kappa[1] = kappa[2] = kappa[3] = row[2];
    return;
  }
  for (int k = 0; k < s.c; ++k) kappa[k] = row[1 + g];
}

double d1pref(double a, double b, const double* A, const double* B) {
  constexpr double kTwoOverPi13 = 0.6366197723675;
  const double mu = a * b / (a + b);
  const double dx = A[0] - B[0], dy = A[1] - B[1], dz = A[2] - B[2];
  const double s = std::sqrt(kTwoOverPi13 * mu / (std::sqrt(a) * std::sqrt(b)));
  return s * s * s * std::exp(-mu * (dx * dx + dy * dy + dz * dz));
}

void d1accum(int nt, int ca, int cb, const double* ka, const double* kb, const double* prim,
             double* res) {
  const int blk = ca * cb;
  for (int t = 0; t < nt; ++t)
    for (int i = 0; i < ca; ++i) {
      const double f = ka[i];
      const double* p = prim + t * blk + i * cb;
      double* r = res + t * blk + i * cb;
      for (int j = 0; j < cb; ++j) r[j] += f * kb[j] * p[j];
    }
}

void d1sphpack(int nt, const D1Shell& a, const D1Shell& b, double* res) {
  double work[kMaxCartComp * kMaxCartComp];
  const int cblk = a.c * b.c, nblk = a.n * b.n;
  for (int t = 0; t < nt; ++t) {
    double* blk = res + t * cblk;
    // Index a is reduced first, over b.c columns; the second call then has only a.n rows to treat.
    sphtr_slow(a.type, work, blk, b.c);
    sphtr_fast(b.type, work, blk, a.n);
    // Going up in t keeps unread blocks intact: with 36 values reduced to 25, block 1 moves from
    // 36 to 25 and block 2 still starts at 72. Source and target may overlap, hence memmove.
    if (t > 0) std::memmove(res + t * nblk, blk, sizeof(double) * std::size_t(nblk));
  }
}

}  // namespace xal
