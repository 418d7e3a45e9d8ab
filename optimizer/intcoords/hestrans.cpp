// Hessians between Cartesian and optimisation coordinates, with the term
// of the B-matrix derivative contracted with the gradient.
#include <cblas.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "framework/fatal.h"
#include "optimizer/intcoords/intcutil.h"
#include "optimizer/intcoords/transform.h"

namespace xal {
namespace {

constexpr double kStep = 5.0e-4;  // bohr

// w (3N) = BP c at x: the primitive B-matrix times c (np), built from the
// primitives' compact rows (the numbers of PrimBMAT, without the matrix).
bool contracted_rows(int N, const double* x, primint& prim, double bskal, const double* c,
                     double* w) {
  std::fill_n(w, 3 * std::size_t(N), 0.0);
  int bi[12];
  double bd[12];
  for (int p = 1; p <= prim.np; ++p) {
    if (prim.wt[std::size_t(p - 1)] == 0.0) continue;
    double v = 0.0;
    int ierr = 0;
    PrimBCOL(p, N, x, prim, 0, 1, 0, bskal, 0, bi, bd, v, ierr);
    if (ierr != 0) return false;
    for (int e = 0; e < 3 * prim_atoms(prim.type(p)); ++e) w[bi[e] - 1] += bd[e] * c[p - 1];
  }
  return true;
}

// The derivative term D(k, j) = sum_i g_i dB(j, i)/dx_k, row by row:
// row(k, D(k, .)). c (np), wp, wm (3N) work. False when a primitive fails.
template <class Row>
bool derivative_term(int N, int nd, double* x, const double* g, primint& prim, double bskal,
                     const double* U, double* c, double* wp, double* wm, Row row) {
  const int np = prim.np, n3 = 3 * N;
  cblas_dgemv(CblasColMajor, CblasNoTrans, np, nd, 1.0, U, np, g, 1, 0.0, c, 1);
  for (int k = 0; k < n3; ++k) {
    const double x0 = x[k];
    x[k] = x0 + kStep;
    const bool okp = contracted_rows(N, x, prim, bskal, c, wp);
    x[k] -= kStep;
    x[k] -= kStep;
    const bool okm = okp && contracted_rows(N, x, prim, bskal, c, wm);
    x[k] = x0;
    if (!okm) return false;
    for (int j = 0; j < n3; ++j) wp[j] = (wp[j] - wm[j]) / 0.001;
    row(k, wp);
  }
  return true;
}

void say_switch(int iprnt, int idtyp) {
  if (iprnt >= 2 && idtyp == 0)
    intc::out(" Hessian Transformation does not Include Derivative of B-matrix");
}

[[noreturn]] void fail(std::string_view to) {
  intc::stop9("\n  ***ERROR*** Something Wrong in Transforming Hessian to " + std::string(to));
}

}  // namespace

void DelBPRIM(int N, int np, int nd, const double* U, const double* BP, double* S) {
  const int n3 = 3 * N;
  if (nd <= 0) return;
  if (np <= 0) {
    std::fill_n(S, std::size_t(n3) * nd, 0.0);
    return;
  }
  cblas_dgemm(CblasColMajor, CblasNoTrans, CblasNoTrans, n3, nd, np, 1.0, BP, n3, U, np, 0.0, S,
              n3);
}

void HesC2INT(int N, int nd, int idtyp, int iprnt, double* x, const double* g, double* Hx,
              primint& prim, double bskal, const double* U, const double* Bp, double* BP,
              double* Sp, double* Sm, double* Hq) {
  const int n3 = 3 * N;
  if (iprnt >= 2) intc::out("\n Transforming Cartesian Hessian to Internal Coordinates");
  say_switch(iprnt, idtyp);
  if (idtyp == 1) {
    if (iprnt >= 2) intc::out(" Hessian Transformation Includes Derivative of B-matrix");
    const bool ok = derivative_term(N, nd, x, g, prim, bskal, U, BP, Sp, Sm,
                                    [&](int k, const double* d) {
                                      for (int j = 0; j < n3; ++j)
                                        Hx[std::size_t(k) + std::size_t(n3) * j] -= d[j];
                                    });
    if (!ok) fail("Internal Coordinates");
  }
  // T = Hx B+ in Sp, then Hq = B+^T T from its upper triangle.
  cblas_dgemm(CblasColMajor, CblasNoTrans, CblasNoTrans, n3, nd, n3, 1.0, Hx, n3, Bp, n3, 0.0, Sp,
              n3);
  for (int j = 0; j < nd; ++j)
    for (int i = 0; i <= j; ++i) {
      const double h = cblas_ddot(n3, Bp + std::size_t(n3) * i, 1, Sp + std::size_t(n3) * j, 1);
      Hq[std::size_t(i) + std::size_t(nd) * j] = Hq[std::size_t(j) + std::size_t(nd) * i] = h;
    }
}

void HesINT2C(int N, int nd, int idtyp, int iprnt, double* x, const double* g, const double* Hq,
              primint& prim, double bskal, const double* U, double* BP, double* S, double* Sm,
              double* T, double* Bd, double* Hx) {
  const int n3 = 3 * N, np = prim.np;
  const std::size_t m = std::size_t(n3);
  if (iprnt >= 2) intc::out("\n Transforming Internal Coordinate Hessian to Cartesian Coordinates");
  say_switch(iprnt, idtyp);
  int ierr = 0;
  PrimBMAT(N, x, prim, 0, 1, 0, bskal, 0, BP, nullptr, ierr);
  if (ierr != 0) fail("Cartesian Coordinates");
  DelBPRIM(N, np, nd, U, BP, S);
  for (int k = 0; k < nd; ++k)
    for (std::size_t j = 0; j < m; ++j) Bd[std::size_t(k) + std::size_t(nd) * j] = S[j + m * k];
  // T = Hq Bd, Hx = Bd^T T from its upper triangle.
  cblas_dgemm(CblasColMajor, CblasNoTrans, CblasNoTrans, nd, n3, nd, 1.0, Hq, nd, Bd, nd, 0.0, T,
              nd);
  cblas_dgemm(CblasColMajor, CblasTrans, CblasNoTrans, n3, n3, nd, 1.0, Bd, nd, T, nd, 0.0, Hx, n3);
  for (std::size_t j = 0; j < m; ++j)
    for (std::size_t i = j + 1; i < m; ++i) Hx[i + m * j] = Hx[j + m * i];
  if (idtyp == 1) {
    if (iprnt >= 2) intc::out(" Hessian Transformation Includes Derivative of B-matrix");
    const bool ok = derivative_term(N, nd, x, g, prim, bskal, U, Bd, S, Sm,
                                    [&](int k, const double* d) {
                                      for (std::size_t j = 0; j < m; ++j) Hx[std::size_t(k) + m * j] += d[j];
                                    });
    if (!ok) fail("Cartesian Coordinates");
  }
  for (std::size_t k = 0; k < m; ++k)
    if (std::abs(Hx[k * (m + 1)]) < 1e-8) Hx[k * (m + 1)] = 1.0;
}

}  // namespace xal
