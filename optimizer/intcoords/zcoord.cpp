// Z-matrix coordinates: B-matrix, parameters and variables, gradient and
// Hessian, the way back to z-matrix values.
#include <cblas.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "framework/atoms.h"
#include "framework/depot.h"
#include "framework/geomutil.h"
#include "framework/linalg.h"
#include "framework/units.h"
#include "molecule/zmatconv.h"
#include "optimizer/intcoords/intcutil.h"
#include "optimizer/intcoords/zcoord.h"

namespace xal {
namespace {

// Moves an optimisation cycle between z-matrix values and the free variables. GetZINT drives the
// forward way: it scales zval, builds and orients x, packs parameters and variables, inverts the
// B-matrix from ZBMAT, and uses that inverse to carry the Cartesian gradient, and on request the
// Hessian, to the parameters and then to the variables. BackToZ is the return way, from variables
// to zval. The routines share one parameter order (bonds, angles, dihedrals) and one variable map,
// whose count of free entries has to equal nvar or the run stops.
constexpr double kStep = 5.0e-4;  // bohr, the B-derivative differences

[[noreturn]] void wrong_count(std::string_view routine) {
  intc::stop9("\n  ***ERROR*** Wrong Number of Variables in <" + std::string(routine) + ">");
}

// 1000 in either sign is reserved, so a tie cannot name parameter 1000.
bool fixed(int m) { return m == 1000 || m == -1000; }

// The variable (0-based) of each parameter, -1 for a fixed one; the count of
// free parameters.
int variables_of(int nz, const int* map, std::vector<int>& var) {
  var.assign(std::size_t(std::max(nz, 0)), -1);
  int nv = 0;
  for (int j = 0; j < nz; ++j) {
    const int m = map[j];
    if (fixed(m)) continue;
    if (m == 0) {
      var[std::size_t(j)] = nv++;
    } else {
      const int k = std::abs(m);
      // The -1 cannot equal a valid nvar, so the callers' count check reports a bad tie. A tie to
      // a fixed parameter copies its -1 and is fixed too. The map 0, 0, -2 gives variables 0, 1, 1
      // and a count of 2.
      if (k < 1 || k > j) return -1;  // a tie to no earlier parameter
      var[std::size_t(j)] = var[std::size_t(k - 1)];
    }
  }
  return nv;
}

bool dummy_line(const std::string& s) { return s.size() >= 2 && s[0] == 'D' && s[1] == 'u'; }

// Column and atom count from 1. It adds rather than stores, so B must be zeroed beforehand.
void put3(double* B, int n3, int col, int atom, const double* v, double s = 1.0) {
  double* c = B + std::size_t(n3) * std::size_t(col - 1) + 3 * std::size_t(atom - 1);
  for (int k = 0; k < 3; ++k) c[k] += s * v[k];
}

}  // namespace

int zmat_params(int N) { return std::max(N - 1, 0) + std::max(N - 2, 0) + std::max(N - 3, 0); }

// Rows are Cartesian components and columns are coordinates, so a Cartesian gradient is B times
// the internal one.
void ZBMAT(int N, const double* x, const int* iz, int iprnt, double* B) {
  const int n3 = 3 * N, nz = zmat_params(N);
  std::fill_n(B, std::size_t(n3) * n3, 0.0);
  auto ref = [&](int k, int c) { return iz[std::size_t(c - 1) * N + std::size_t(k - 1)]; };
  auto X = [&](int a) { return x + 3 * (a - 1); };
  double e[3], u[3], v[3];
  for (int k = 2; k <= N; ++k) {
    const int b = ref(k, 1);
    double r = 0.0;
    vdifnrm(e, r, X(k), X(b));
    put3(B, n3, k - 1, k, e);
    put3(B, n3, k - 1, b, e, -1.0);
  }
  for (int k = 3; k <= N; ++k) {
    const int b = ref(k, 1), c = ref(k, 2);
    double rkb = 0.0, rcb = 0.0;
    vdifnrm(u, rkb, X(k), X(b));
    vdifnrm(v, rcb, X(c), X(b));
    // A straight or zero angle makes si zero and the divisions below not finite; GetZINT looks for
    // that before inverting.
    const double co = vdot(3, u, v), si = std::sqrt(1.0 - co * co);
    double rk[3], rc[3], rb[3];
    for (int m = 0; m < 3; ++m) {
      rk[m] = (co * u[m] - v[m]) / (rkb * si);
      rc[m] = (co * v[m] - u[m]) / (rcb * si);
      rb[m] = -(rk[m] + rc[m]);
    }
    const int col = N - 3 + k;
    put3(B, n3, col, k, rk);
    put3(B, n3, col, c, rc);
    put3(B, n3, col, b, rb);
  }
  for (int k = 4; k <= N; ++k) {
    const int a = k, b = ref(k, 1), c = ref(k, 2), d = ref(k, 3);
    double e1[3], e2[3], e3[3], r1 = 0.0, r2 = 0.0, r3 = 0.0;
    vdifnrm(e1, r1, X(b), X(a));
    vdifnrm(e2, r2, X(c), X(b));
    vdifnrm(e3, r3, X(d), X(c));
    // c2 and c3 are the cosines of the angles at b and c; the minus signs arise because the bond
    // vectors run head to tail along a-b-c-d. w2 and w3 are the inverse squared sines.
    const double c2 = -vdot(3, e1, e2), c3 = -vdot(3, e2, e3);
    const double w2 = 1.0 / (1.0 - c2 * c2), w3 = 1.0 / (1.0 - c3 * c3);
    double c12[3], c23[3], ra[3], rb[3], rc[3], rd[3];
    vcross(e1, e2, c12);
    vcross(e2, e3, c23);
    for (int m = 0; m < 3; ++m) {
      ra[m] = -(w2 / r1) * c12[m];
      rb[m] = w2 * (1.0 / r1 - c2 / r2) * c12[m] - (c3 * w3 / r2) * c23[m];
      rd[m] = (w3 / r3) * c23[m];
      // A common shift of the four atoms leaves the dihedral unchanged, so the derivatives sum to
      // zero and the last one follows from the others.
      rc[m] = -(ra[m] + rb[m] + rd[m]);
    }
    const int col = 2 * N - 6 + k;
    put3(B, n3, col, a, ra);
    put3(B, n3, col, b, rb);
    put3(B, n3, col, c, rc);
    put3(B, n3, col, d, rd);
  }
  // Translations, then rotations about x, y and z.
  for (int a = 1; a <= N; ++a) {
    const double* p = X(a);
    for (int t = 0; t < 3; ++t) {
      double e0[3] = {0, 0, 0};
      e0[t] = 1.0;
      put3(B, n3, nz + 1 + t, a, e0);
    }
    const double rx[3] = {0.0, p[2], -p[1]}, ry[3] = {-p[2], 0.0, p[0]}, rz[3] = {p[1], -p[0], 0.0};
    // These conditions keep B square: N = 2 has 1 + 3 + 2 = 6 columns, N = 4 has 6 + 3 + 3 = 12.
    // For N = 2 the axis needs a z component, or the columns are dependent and B has no inverse.
    if (N >= 2) {
      put3(B, n3, nz + 4, a, rx);
      put3(B, n3, nz + 5, a, ry);
    }
    if (N >= 3) put3(B, n3, nz + 6, a, rz);
  }
  if (iprnt >= 7) {
    intc::out("\n      B-Matrix (Z-matrix coordinates)");
    prmat6(n3, n3, n3, B);
  }
}

void ZPACK(int N, const double* zval, double* zpar) {
  // Column c starts at line c + 1, which skips values a line does not have. For N = 4 the entries
  // taken are 1, 2, 3, then 6, 7, then 11.
  int j = 0;
  for (int c = 1; c <= 3; ++c)
    for (int k = c + 1; k <= N; ++k) zpar[j++] = zval[std::size_t(c - 1) * N + std::size_t(k - 1)];
}

void RedTOPX(int nz, int nvar, const int* map, const double* zpar, double* zvar) {
  int v = 0;
  for (int j = 0; j < nz; ++j) {
    if (map[j] != 0) continue;
    // Counting goes on past nvar without storing, so zvar is not overrun before the check below
    // stops the run.
    if (v < nvar) zvar[v] = zpar[j];
    ++v;
  }
  if (v != nvar) wrong_count("RedTOPX");
}

void RedTOPG(int nz, int nvar, const int* map, const double* gz, double* gvar) {
  std::vector<int> var;
  if (variables_of(nz, map, var) != nvar) wrong_count("RedTOPG");
  std::fill_n(gvar, nvar, 0.0);
  for (int j = 0; j < nz; ++j) {
    const int m = map[j], v = var[std::size_t(j)];
    if (v < 0) continue;
    // Chain rule over the ties: with map 0, -1 and gz 0.03, -0.01 the one variable gets 0.03 +
    // 0.01 = 0.04.
    gvar[v] += (m < 0 ? -1.0 : 1.0) * gz[j];
  }
}

void DefHESZ(int N, int nvar, const int* map, double* Hvar) {
  const int nz = zmat_params(N);
  std::fill_n(Hvar, std::size_t(std::max(nvar, 0)) * std::size_t(std::max(nvar, 0)), 0.0);
  int v = 0;
  for (int j = 0; j < nz; ++j) {
    if (map[j] != 0) continue;
    // The first N - 1 parameters are bonds. A tied parameter adds nothing, so a shared variable
    // has the value of its first parameter.
    if (v < nvar) Hvar[std::size_t(v) * (nvar + 1)] = j < N - 1 ? 0.5 : 0.2;
    ++v;
  }
  if (v != nvar) wrong_count("DefHESZ");
}

void RotCOOR(int n, const double* R, double* V) { rotxyz(V, R, V, n); }

void BackToZ(int N, int nz, int nvar, const int* map, const double* zvar, double* zpar,
             double* zval) {
  int v = 0;
  for (int j = 0; j < nz; ++j) {
    const int m = map[j];
    if (m == 0) {
      if (v < nvar) zpar[j] = zvar[v];
      ++v;
    } else if (!fixed(m)) {
      const int k = std::abs(m);
      // The forward pass means parameter k already has its new value here. Fixed parameters are
      // not written, so zpar must come in holding their values.
      if (k >= 1 && k <= j) zpar[j] = m > 0 ? zpar[k - 1] : -zpar[k - 1];
    }
  }
  if (v != nvar) wrong_count("BackToZ");
  // The same factors GetZINT multiplies by, here divided out.
  const double bohr = physconst[1], deg = physconst[0] / 180.0;
  int j = 0;
  for (int c = 1; c <= 3; ++c)
    for (int k = c + 1; k <= N; ++k)
      zval[std::size_t(c - 1) * N + std::size_t(k - 1)] = zpar[j++] / (c == 1 ? bohr : deg);
}

void HesC2ZM(int N, int nreal, int nz, int nvar, int iprnt, std::span<const std::string> symbols,
             const int* iz, const int* map, double* x, const double* gz, int idtyp,
             const double* Hx, const double* Binv, double* work, double* Hvar) {
  const int n3 = 3 * N, r3 = 3 * nreal;
  const std::size_t m = std::size_t(n3), mm = m * m;
  if (iprnt >= 2) intc::out("\n Transforming Cartesian Hessian to Z-Matrix Coordinates");
  if (iprnt >= 2 && idtyp == 0)
    intc::out(" Hessian Transformation does not Include Derivative of B-matrix");
  double* H = work;
  double* Bpl = work + mm;
  double* Bmi = Bpl + mm;

  // The Hessian over the lines: dummy lines' blocks are zero.
  std::fill_n(H, mm, 0.0);
  // Index of each line among the real atoms, -1 for a dummy. When N equals nreal the symbols are
  // not consulted.
  std::vector<int> real(static_cast<std::size_t>(N), -1);
  for (int k = 0, r = 0; k < N; ++k)
    if (N == nreal || !dummy_line(symbols[std::size_t(k)])) real[std::size_t(k)] = r++;
  for (int b = 0; b < N; ++b)
    for (int a = 0; a < N; ++a) {
      const int ra = real[std::size_t(a)], rb = real[std::size_t(b)];
      if (ra < 0 || rb < 0) continue;
      for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
          H[std::size_t(3 * a + i) + m * std::size_t(3 * b + j)] =
              Hx[std::size_t(3 * ra + i) + std::size_t(r3) * std::size_t(3 * rb + j)];
    }
  if (iprnt >= 7) {
    intc::out("   Expanded Cartesian Hessian Matrix");
    prmat6(n3, n3, n3, H);
  }

  // The Cartesian Hessian also contains the parameter gradient times the change of B with x. That
  // part is subtracted here, by central differences, before the transformation.
  if (idtyp == 1) {
    if (iprnt >= 2) intc::out(" Hessian Transformation Includes Derivative of B-matrix");
    for (int i = 0; i < n3; ++i) {
      const double x0 = x[i];
      x[i] = x0 + kStep;
      ZBMAT(N, x, iz, iprnt - 1, Bpl);
      x[i] = x0 - kStep;
      ZBMAT(N, x, iz, iprnt - 1, Bmi);
      // Restored from the saved value, so no rounding error builds up in x.
      x[i] = x0;
      for (int j = 0; j < n3; ++j) {
        double s = 0.0;
        for (int c = 0; c < nz; ++c)
          s += (Bpl[std::size_t(j) + m * std::size_t(c)] - Bmi[std::size_t(j) + m * std::size_t(c)]) * gz[c];
        // 0.001 is twice kStep, the full width of the difference; the two must change together.
        H[std::size_t(i) + m * std::size_t(j)] -= s / 0.001;
      }
    }
    if (iprnt >= 7) {
      intc::out("   Cartesian Hessian including derivative B-Matrix Term");
      prmat6(n3, n3, n3, H);
    }
  }

  // Hz = Binv H Binv^T over the parameters (nz x nz in Bmi).
  cblas_dgemm(CblasColMajor, CblasNoTrans, CblasNoTrans, nz, n3, n3, 1.0, Binv, n3, H, n3, 0.0,
              Bpl, nz);
  // The difference matrices are finished with, so their space is reused: Bpl holds Binv H (nz by
  // 3N) and Bmi receives the result.
  cblas_dgemm(CblasColMajor, CblasNoTrans, CblasTrans, nz, nz, n3, 1.0, Bpl, nz, Binv, n3, 0.0,
              Bmi, nz);
  if (iprnt >= 6) {
    intc::out("   Full Hessian in internal coordinates");
    prmat6(nz, nz, nz, Bmi);
  }
  std::vector<int> var;
  if (variables_of(nz, map, var) != nvar) wrong_count("HesC2ZM");
  std::fill_n(Hvar, std::size_t(nvar) * std::size_t(nvar), 0.0);
  for (int j = 0; j < nz; ++j) {
    const int b = var[std::size_t(j)];
    if (b < 0) continue;
    const double sj = map[j] < 0 ? -1.0 : 1.0;
    for (int i = 0; i < nz; ++i) {
      const int a = var[std::size_t(i)];
      if (a < 0) continue;
      const double si = map[i] < 0 ? -1.0 : 1.0;
      Hvar[std::size_t(a) + std::size_t(nvar) * std::size_t(b)] +=
          si * sj * Bmi[std::size_t(i) + std::size_t(nz) * std::size_t(j)];
    }
  }
}

void GetZINT(int N, int nreal, int nz, int nvar, int iprnt, int& ihess,
             std::span<const std::string> symbols, double* zval, const int* iz, const int* map,
             int idtyp, const double* gx, const double* Hx, const double* R, double* x,
             double* zpar, double* zvar, double* gvar, double* Hvar, std::int64_t free,
             double* work, int& ierr) {
  using W = std::int64_t;
  ierr = -1;
  const int n3 = 3 * N;
  const W mm = W(n3) * n3;
  // With n3 = 3N, this covers Binv, two vectors of n3 and Bz; the Hessian needs two more matrices
  // after Bz. For N = 3 that is 180 words, or 342 with the Hessian.
  intc::need_words(free, 6 * W(N) + 2 * mm + (ihess == 0 ? 2 * mm : 0), "GetZINT");
  if (nz != zmat_params(N))
    intc::stop9("\n  ***ERROR*** Wrong Number of Z-Matrix Parameters in <GetZINT>");

  const double bohr = physconst[1], deg = physconst[0] / 180.0;
  // zval stays converted on return, also after a failed inversion, so a second call on the same
  // values would scale them twice.
  for (int k = 0; k < N; ++k) {
    zval[k] *= bohr;
    zval[N + k] *= deg;
    zval[2 * N + k] *= deg;
  }
  zmatcart(N, std::span<const double>(zval, 3 * std::size_t(N)),
           std::span<const int>(iz, 4 * std::size_t(N)), x);
  const int iout = intc::iout();
  if (iprnt >= 3) {
    intc::out("\n     Cartesian Coordinates in Z-Matrix Orientation");
    prtcoord(iout, 0, N, symbols, x);
  }
  double cx = 0.0, cy = 0.0, cz = 0.0;
  geocent(N, cx, cy, cz, x);
  RotCOOR(N, R, x);
  if (iprnt >= 3) {
    intc::out("\n     Cartesian Coordinates in Standard Orientation");
    prtcoord(iout, 0, N, symbols, x);
  }
  ZPACK(N, zval, zpar);
  RedTOPX(nz, nvar, map, zpar, zvar);

  // Binv, then the decomposition's work and the lines' gradient, then B
  // (destroyed by the decomposition) and the Hessian transformation's work.
  double* Binv = work;
  double* vv = Binv + mm;
  double* gl = vv + n3;
  double* Bz = gl + n3;
  // B is taken at the rotated x, so gx and Hx must be given in that same orientation.
  ZBMAT(N, x, iz, iprnt, Bz);
  std::vector<int> indx(static_cast<std::size_t>(n3));
  // A straight angle leaves B undefined (not finite): no inverse either.
  int rc = std::all_of(Bz, Bz + mm, [](double b) { return std::isfinite(b); }) ? 0 : -1;
  if (rc == 0) invlu(Bz, n3, vv, indx.data(), Binv, rc);
  if (rc != 0) {
    intc::out("\n  ***ERROR*** Problems Inverting B-Matrix in <GetZINT>");
    return;
  }
  if (iprnt >= 7) {
    intc::out("\n      Inverse B-Matrix (Z-matrix coordinates)");
    prmat6(n3, n3, n3, Binv);
  }
  std::fill_n(gl, n3, 0.0);
  // gx is consumed in line order, and a dummy line keeps its zero gradient.
  for (int k = 0, r = 0; k < N; ++k) {
    if (N != nreal && dummy_line(symbols[std::size_t(k)])) continue;
    std::copy_n(gx + 3 * r, 3, gl + 3 * k);
    ++r;
  }
  // vv was work space for the inversion and is free again; it lies outside the area passed on to
  // HesC2ZM as work.
  double* gz = vv;
  // The first nz rows of Binv belong to the parameters; the remaining rows, for translations and
  // rotations, are left out.
  cblas_dgemv(CblasColMajor, CblasNoTrans, nz, n3, 1.0, Binv, n3, gl, 1, 0.0, gz, 1);
  RedTOPG(nz, nvar, map, gz, gvar);
  if (ihess == 0) {
    HesC2ZM(N, nreal, nz, nvar, iprnt, symbols, iz, map, x, gz, idtyp, Hx, Binv, Bz, Hvar);
  } else if (ihess == -1) {
    DefHESZ(N, nvar, map, Hvar);
    ihess = 0;
  } else if (ihess == -2) {
    unitmat(nvar, 1.0, Hvar);
    ihess = 0;
  }
  ierr = 0;
}

}  // namespace xal
