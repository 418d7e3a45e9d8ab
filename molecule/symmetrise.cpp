// Symmetrisation of matrices over basis functions in place: one sweep per
// generator of the Abelian group, each element updated with its image.
// Function indices 1-based (as in SymFunPr); arrays 0-based.
#include <cmath>
#include <cstdlib>

#include "framework/fatal.h"
#include "framework/pool.h"
#include "molecule/symmetrise.h"

namespace xal {

namespace {

// Signed image of function i (1-based) under generator k (1-based).
inline int image(const double* symfunpr, int k, int i) {
  int v = 0;
  igetat(symfunpr, k + 7 * (i - 1), v);
  return v;
}

inline long long packed(int i, int j) {  // 0-based position of (i, j), i >= j, 1-based
  return (long long)i * (i - 1) / 2 + j - 1;
}

// One sweep per generator k over the packed lower triangle, rows i = 1..ncf,
// columns j = 1..i; pair(p, q, s) gets the position p of (i, j), the
// position q of its image under k and the sign s of that image.
template <class Pair>
inline void packed_image_sweep(int ngener, int ncf, const double* symfunpr, Pair pair) {
  for (int k = 1; k <= ngener; ++k) {
    for (int i = 1; i <= ncf; ++i) {
      const int ii = image(symfunpr, k, i);
      const int ip = std::abs(ii);
      for (int j = 1; j <= i; ++j) {
        const int jj = image(symfunpr, k, j);
        const int jp = std::abs(jj);
        const double s = (ii < 0) != (jj < 0) ? -1.0 : 1.0;
        const long long p = packed(i, j);
        const long long q = ip >= jp ? packed(ip, jp) : packed(jp, ip);
        pair(p, q, s);
      }
    }
  }
}

}  // namespace

int abelian_sign(int code, int comp) {
  static constexpr int kSign[7][3] = {{-1, 1, 1},  {1, -1, 1}, {1, 1, -1},   {-1, -1, 1},
                                      {-1, 1, -1}, {1, -1, -1}, {-1, -1, -1}};
  return kSign[code - 1][comp - 1];
}

void focksymm_scf(int ngener, int ncf, int nfock, double* F, const double* symfunpr) {
  if (nfock != 1) fatalerr(1, "focksymm_scf", "illegal use of multifock", 0, 0);
  packed_image_sweep(ngener, ncf, symfunpr, [F](long long p, long long q, double s) {
    double v = F[p] + s * F[q];
    if (q < p) v *= 0.5;  // the image was visited and already updated
    F[p] = v;
    F[q] = s * v;
  });
}

void symmpack(int ngener, int ncf, double* P, const double* symfunpr, double& change) {
  change = 0.0;
  packed_image_sweep(ngener, ncf, symfunpr, [P, &change](long long p, long long q, double s) {
    const double v = 0.5 * (P[p] + s * P[q]);
    const double d = std::fabs(P[p] - v);
    if (d >= change) change = d;
    P[p] = v;
    P[q] = s * v;
  });
}

void gradsym(int ngener, const int* codes, int ncf, const double* symfunpr, int comp, double* M) {
  const long long n = ncf;
  for (int k = 1; k <= ngener; ++k) {
    const double t = abelian_sign(codes[k - 1], comp);
    for (int i = 1; i <= ncf; ++i) {
      const int ii = image(symfunpr, k, i);
      const int ip = std::abs(ii);
      for (int j = 1; j <= ncf; ++j) {
        const int jj = image(symfunpr, k, j);
        const int jp = std::abs(jj);
        const double st = ((ii < 0) != (jj < 0) ? -1.0 : 1.0) * t;
        double& mij = M[(i - 1) + n * (j - 1)];
        double& mim = M[(ip - 1) + n * (jp - 1)];
        double v = mij + st * mim;
        if (ip < i || (ip == i && jp < j)) v *= 0.5;
        mij = v;
        mim = st * v;
      }
    }
  }
}

}  // namespace xal
