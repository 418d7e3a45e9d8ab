// Default force constants, model Hessians and the primitive Hessian.
#include <cblas.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "framework/geomutil.h"
#include "framework/units.h"
#include "molecule/connmat.h"
#include "optimizer/intcoords/intcutil.h"
#include "optimizer/intcoords/transform.h"

namespace xal {
namespace {

// Reference bond length of atomic number z: 0 for a dummy atom and for
// numbers beyond the table.
double ref_length(int z) { return z >= 1 && z <= 92 ? double(kBond[z - 1]) : 0.0; }

double stretch_offset(int za, int zb) {
  const int hi = std::max(za, zb), lo = std::min(za, zb);
  if (hi == 1) return -0.244;
  if (hi <= 10) return lo == 1 ? 0.352 : 1.085;
  if (lo >= 11) return 2.068;
  return lo == 1 ? 0.66 : 1.522;
}

double prim_fcon(const primint& prim, int p, int itors, const int* ian, const double* x) {
  return DefFCON(prim.type(p), prim.atom(p, 1), prim.atom(p, 2), prim.atom(p, 3),
                 prim.atom(p, 4), itors, ian, x);
}

// Atoms of a primitive that the partial-Hessian test looks at.
int tested_atoms(int type) {
  if (type == kStretch) return 2;
  if (type == kBend) return 3;
  return 4;
}

}  // namespace

double DefFCON(int type, int a, int b, int c, int d, int itors, const int* ian, const double* x) {
  (void)d;
  auto Z = [&](int atom) { return ian[atom - 1]; };
  switch (type) {
    case kStretch: {
      const double r = intc::dist(x, a, b);
      return 1.734 / std::pow(r - stretch_offset(Z(a), Z(b)), 3);
    }
    case kBend:
      return (Z(a) <= 1 || Z(b) <= 1 || Z(c) <= 1) ? 0.16 : 0.25;
    case kOutOfPlane:
      return 0.045;
    case kTorsion: {
      if (itors != 0) return 0.045;
      const double r = intc::dist(x, b, c);
      const double r0 = std::sqrt(ref_length(Z(b)) * ref_length(Z(c)));
      return std::max(0.0025 - 0.07 * (r - r0), 0.002);
    }
    default:
      return 0.2;
  }
}

void DefHESI(int nd, const primint& prim, int itors, const double* x, const int* ian, double* diag,
             const double* U, double* H) {
  const int np = prim.np;
  for (int p = 1; p <= np; ++p) diag[p - 1] = prim_fcon(prim, p, itors, ian, x);
  for (int j = 0; j < nd; ++j) {
    const double* uj = U + std::size_t(np) * j;
    for (int i = 0; i <= j; ++i) {
      const double* ui = U + std::size_t(np) * i;
      double s = 0.0;
      for (int p = 0; p < np; ++p) s += ui[p] * uj[p] * diag[p];
      H[std::size_t(i) + std::size_t(nd) * j] = H[std::size_t(j) + std::size_t(nd) * i] = s;
    }
  }
}

void DefHPRIM(const primint& prim, int itors, const double* x, const int* ian, double* Hp) {
  const int np = prim.np;
  std::fill_n(Hp, std::size_t(np) * np, 0.0);
  for (int p = 1; p <= np; ++p)
    Hp[std::size_t(p - 1) * (np + 1)] = prim_fcon(prim, p, itors, ian, x);
}

void HesC2PRIM(int n3, int np, const double* Hx, const double* Ginv, int iprnt, double* W,
               double* Hp) {
  if (iprnt >= 2) intc::out("\n Transforming Cartesian Hessian to Primitive Internal Coordinates");
  cblas_dgemm(CblasColMajor, CblasNoTrans, CblasNoTrans, np, n3, n3, 1.0, Ginv, np, Hx, n3, 0.0,
              W, np);
  cblas_dgemm(CblasColMajor, CblasNoTrans, CblasTrans, np, np, n3, 1.0, W, np, Ginv, np, 0.0, Hp,
              np);
  if (iprnt >= 6) {
    intc::out("\n  Primitive Force Constant Matrix");
    prmat6(np, np, np, Hp);
  }
}

void HesPRIM(int N, const int* ian, const double* x, int nd, const double* Hx, int iprnt,
             const primint& prim, const double* U, int* iat, int* icov, double* W, double* Hp,
             double* Hq) {
  const int np = prim.np, n3 = 3 * N;
  std::fill_n(iat, N, 0);
  std::fill_n(icov, np, 0);
  // Atoms without second derivatives carry a unit diagonal block.
  int nmiss = 0;
  for (int a = 0; a < N; ++a) {
    bool unit = true;
    for (int c = 0; c < 3; ++c) {
      const std::size_t k = std::size_t(3 * a + c);
      unit = unit && std::abs(Hx[k + std::size_t(n3) * k] - 1.0) < 1e-8;
    }
    if (unit) iat[nmiss++] = a + 1;
  }
  if (nmiss == 0) return;
  if (iprnt >= 2) intc::out(" Partial Cartesian Hessian only - using default primitive force constants");

  for (int p = 1; p <= np; ++p) {
    bool covered = true;
    for (int k = 1; k <= tested_atoms(prim.type(p)); ++k)
      covered = covered && std::find(iat, iat + nmiss, prim.atom(p, k)) == iat + nmiss;
    icov[p - 1] = covered ? 1 : 0;
  }

  cblas_dgemm(CblasColMajor, CblasNoTrans, CblasNoTrans, np, nd, nd, 1.0, U, np, Hq, nd, 0.0, W,
              np);
  std::fill_n(Hp, std::size_t(np) * np, 0.0);
  for (int j = 0; j < np; ++j) {
    if (icov[j] == 0) {
      Hp[std::size_t(j) * (np + 1)] = prim_fcon(prim, j + 1, 0, ian, x);
      continue;
    }
    for (int i = 0; i < np; ++i) {
      if (icov[i] == 0) continue;
      double s = 0.0;
      for (int k = 0; k < nd; ++k) s += W[std::size_t(i) + std::size_t(np) * k] * U[std::size_t(j) + std::size_t(np) * k];
      Hp[std::size_t(i) + std::size_t(np) * j] = s;
    }
  }
  if (iprnt >= 6) {
    intc::out(" Primitive Hessian is:");
    prmat6(np, np, np, Hp);
  }
  // W (nd, np) as the work of the congruence transform.
  CongTR(nd, np, Hp, U, W, Hq);
}

}  // namespace xal
