// Boys and Pipek-Mezey localisation of occupied orbitals, the records and
// the table of the localised orbitals.
#include "scf/localize.h"

#include <cblas.h>

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

#include "framework/depot.h"
#include "framework/fortfmt.h"
#include "framework/keys.h"
#include "framework/pool.h"
#include "framework/textutil.h"
#include "framework/units.h"
#include "jobfiles/matstore.h"
#include "jobfiles/mosfile.h"
#include "jobfiles/tapes.h"
#include "scf/prtmos.h"
#include "scf/scfprop.h"

namespace xal {

namespace {

// Tangent of pi/8, used as a fixed tangent when the denominator of the angle formula is too small
// to divide by.
constexpr double kTanPi8 = 0.414213562373095;
// sin(pi/4) = cos(pi/4), which turns the sine g of an angle into the sine of that angle plus pi/4.
constexpr double kRootHalf = 0.7071067812;

// The order of the arguments does not matter: pk(1, 2) and pk(2, 1) both give 2*3/2 + 1 = 4.
inline std::size_t pk(int i, int j) {  // packed index, 0-based
  return i <= j ? std::size_t(j) * (j + 1) / 2 + i : std::size_t(i) * (i + 1) / 2 + j;
}

// sin(atan(t)/4), by its series for small t.
double quarter_sine(double t) {
  // The cubic factor is 1/12 from the arctangent plus 1/384 from the sine, 33/384 = 0.0859375. At
  // t = 0.2 the series gives 0.04931 against 0.04933 exactly.
  return std::abs(t) < 0.2 ? t / 4.0 - 0.0859375 * t * t * t : std::sin(std::atan(t) / 4.0);
}

// Packed ncf x ncf into a full square (by columns).
void unpack(int n, const double* P, double* A) {
  for (int j = 0; j < n; ++j)
    for (int i = 0; i <= j; ++i) A[std::size_t(j) * n + i] = A[std::size_t(i) * n + j] = P[pk(i, j)];
}

// R := C^T M C packed (m x m), M packed ncf x ncf, C ncf x m. work: ncf
// (ncf + m) reals.
void simtr_packed(int ncf, int m, const double* M, const double* C, double* R,
                  std::vector<double>& work) {
  // The square form of M comes first in work and the product MC behind it. The resize may move the
  // storage, so pointers are taken after it.
  work.resize(std::size_t(ncf) * (ncf + m));
  double* A = work.data();
  double* MC = A + std::size_t(ncf) * ncf;
  unpack(ncf, M, A);
  cblas_dsymm(CblasColMajor, CblasLeft, CblasUpper, ncf, m, 1.0, A, ncf, C, ncf, 0.0, MC, ncf);
  for (int j = 0; j < m; ++j)
    for (int i = 0; i <= j; ++i)
      R[pk(i, j)] = cblas_ddot(ncf, C + std::size_t(i) * ncf, 1, MC + std::size_t(j) * ncf, 1);
}

// The diagonal of C^T M C.
void expect_diag(int ncf, int m, const double* M, const double* C, double* d,
                 std::vector<double>& work) {
  // Builds the whole triangle and keeps its diagonal; the cost is that of a full transformation.
  std::vector<double> R(std::size_t(m) * (m + 1) / 2);
  simtr_packed(ncf, m, M, C, R.data(), work);
  for (int k = 0; k < m; ++k) d[k] = R[pk(k, k)];
}

// Function k -> 0-based atom, shells in order (inx words 2, 3, 4).
std::vector<int> function_atoms(int ncf, int ncs, const int* inx) {
  // A shell with w[2] = 3 components and w[3] = 1 further contraction gives 3 * 2 = 6 entries.
  // Atom numbers in inx start at 1, hence the -1.
  std::vector<int> atom;
  atom.reserve(std::size_t(ncf));
  for (int r = 0; r < ncs; ++r) {
    const int* w = inx + 12 * std::size_t(r);
    for (int f = 0; f < w[2] * (w[3] + 1); ++f) atom.push_back(w[1] - 1);
  }
  // Guarantees ncf entries, so that a loop over the functions stays within the vector.
  atom.resize(std::size_t(ncf), 0);
  return atom;
}

}  // namespace

// Applies the rotation new i = c i - s j, new j = s i + c j to both sides of M. Quarter-turn
// check: c = 0, s = 1 exchanges the two diagonal elements and turns mij into -mij.
void rotpack(int m, double* M, int i, int j, double c, double s) {
  // These three are saved first because each of the new values needs all of the old ones.
  const double mii = M[pk(i, i)], mjj = M[pk(j, j)], mij = M[pk(i, j)];
  for (int k = 0; k < m; ++k) {
    if (k == i || k == j) continue;
    const double a = M[pk(i, k)], b = M[pk(j, k)];
    M[pk(i, k)] = c * a - s * b;
    M[pk(j, k)] = s * a + c * b;
  }
  M[pk(i, i)] = c * c * mii - 2.0 * c * s * mij + s * s * mjj;
  M[pk(j, j)] = s * s * mii + 2.0 * c * s * mij + c * c * mjj;
  M[pk(i, j)] = c * s * (mii - mjj) + (c * c - s * s) * mij;
}

// Returns the sine of the angle that most increases the squared separation of centroids i and j,
// in the sign convention of rotpack. Four times the angle has the tangent B/A. If the centroids
// already differ and o is 0, then A < 0, B = 0 and the result is 0; with equal centroids and o
// nonzero, A > 0 and the result is 0.7071, a 45 degree turn.
double boysang(int i, int j, const double* X, const double* Y, const double* Z) {
  double A = 0.0, B = 0.0;
  for (const double* M : {X, Y, Z}) {
    const double o = M[pk(i, j)], d = M[pk(i, i)] - M[pk(j, j)];
    A += o * o - d * d / 4.0;
    B += o * d;
  }
  double t;
  if (std::abs(A) >= 1e-6)
    t = B / A;
  else
    t = B > 0.0 ? -kTanPi8 : kTanPi8;
  // For a small t the sign of A alone tells the two stationary angles apart, which lie pi/4 from
  // each other.
  if (std::abs(t) < 0.2) {
    const double g = t / 4.0 - 0.0859375 * t * t * t;
    return A > 0.0 ? (std::sqrt(1.0 - g * g) + g) * kRootHalf : g;
  }
  const double phi = std::atan(t);
  // A cos(phi) + B sin(phi) must be negative at the maximum. If it is positive, phi marks the
  // minimum and pi/4 is added to the angle.
  return A * std::cos(phi) + B * std::sin(phi) > 0.0 ? std::sin(phi / 4.0 + M_PI / 4.0)
                                                      : std::sin(phi / 4.0);
}

// Returns the sine for new i = c i + s j, the opposite sign convention to boysang. q is scratch of
// 3 na reals, cleared on entry.
double pipekang(int i, int j, int ncf, int na, const int* atom, const double* C, const double* SC,
                double* q, double acc) {
  double* qii = q;
  double* qjj = q + na;
  double* qij = q + 2 * std::size_t(na);
  std::fill(q, q + 3 * std::size_t(na), 0.0);
  const double* ci = C + std::size_t(i) * ncf;
  const double* cj = C + std::size_t(j) * ncf;
  const double* si = SC + std::size_t(i) * ncf;
  const double* sj = SC + std::size_t(j) * ncf;
  // Splits the overlap of each pair into atomic populations. The cross term is the sum of both
  // orders, not their mean, which is why t below is 2b/a.
  for (int k = 0; k < ncf; ++k) {
    const int a = atom[k];
    qii[a] += ci[k] * si[k];
    qjj[a] += cj[k] * sj[k];
    qij[a] += ci[k] * sj[k] + cj[k] * si[k];
  }
  // Two orbitals spread evenly over two atoms, qii = qjj = (0.5, 0.5) with qij = (1, -1), give a =
  // -2 and b = 0. The result is 0.7071, and the turn puts one orbital on each atom.
  double a = 0.0, b = 0.0;
  for (int n = 0; n < na; ++n) {
    const double d = qii[n] - qjj[n];
    a += d * d - qij[n] * qij[n];
    b += qij[n] * d;
  }
  double t;
  if (std::abs(a) >= acc)
    t = 2.0 * b / a;
  else
    t = std::abs(b) <= acc ? 0.0 : kTanPi8;
  const double g = quarter_sine(t);
  return a < 0.0 ? (std::sqrt(1.0 - g * g) + g) * kRootHalf : g;
}

// The orbitals stay untouched during the sweeps: rotations are collected in T while the dipole
// matrices X, Y and Z follow through rotpack. C is multiplied by T once at the end.
void locboys(int ncf, int m, double* C, const double* dipx, const double* dipy,
             const double* dipz, int& nrot) {
  nrot = 0;
  const std::size_t mt = std::size_t(m) * (m + 1) / 2;
  std::vector<double> X(mt), Y(mt), Z(mt), work;
  simtr_packed(ncf, m, dipx, C, X.data(), work);
  simtr_packed(ncf, m, dipy, C, Y.data(), work);
  simtr_packed(ncf, m, dipz, C, Z.data(), work);
  std::vector<double> T(std::size_t(m) * m, 0.0);
  for (int k = 0; k < m; ++k) T[std::size_t(k) * m + k] = 1.0;
  for (;;) {
    // A first scan without rotations finds the largest sine; the second scan then rotates only
    // pairs above a fifth of it. With dmax = 0.5, a pair with 0.08 waits for a later sweep.
    double dmax = 0.0;
    for (int i = 1; i < m; ++i)
      for (int j = 0; j < i; ++j) dmax = std::max(dmax, std::abs(boysang(i, j, X.data(), Y.data(), Z.data())));
    const double thr = 0.2 * dmax;
    for (int i = 1; i < m; ++i)
      for (int j = 0; j < i; ++j) {
        // Computed again because earlier rotations of this sweep may have changed the elements of
        // the pair.
        const double s = boysang(i, j, X.data(), Y.data(), Z.data());
        if (std::abs(s) <= thr) continue;
        ++nrot;
        const double c = std::sqrt(1.0 - s * s);
        // The -s makes drot turn the columns of T as rotpack turns the matrices. With different
        // signs T would no longer belong to X, Y and Z.
        cblas_drot(m, T.data() + std::size_t(i) * m, 1, T.data() + std::size_t(j) * m, 1, c, -s);
        for (std::vector<double>* M : {&X, &Y, &Z}) rotpack(m, M->data(), i, j, c, s);
      }
    // dmax dates from before the rotations of this sweep. The rotation limit is tested between
    // sweeps, so nrot can end above it. With fewer than two orbitals dmax is 0 and the loop ends
    // at once.
    if (dmax <= kLocConv || nrot >= kLocMaxRot) break;
  }
  // dgemm cannot write over its own input, so the product goes to work first.
  work.resize(std::size_t(ncf) * m);
  cblas_dgemm(CblasColMajor, CblasNoTrans, CblasNoTrans, ncf, m, m, 1.0, C, ncf, T.data(), m, 0.0,
              work.data(), ncf);
  std::copy(work.begin(), work.end(), C);
}

void locpipek(int ncf, int m, double* C, const double* S, const int* atom, int na, int& nrot) {
  // Unlike locboys this rotates C itself. SC is formed once and given the same rotations, so S is
  // not multiplied in again.
  nrot = 0;
  const double acc = getrvalf(key::acc);
  std::vector<double> A(std::size_t(ncf) * ncf), SC(std::size_t(ncf) * m), q(3 * std::size_t(na));
  unpack(ncf, S, A.data());
  cblas_dsymm(CblasColMajor, CblasLeft, CblasUpper, ncf, m, 1.0, A.data(), ncf, C, ncf, 0.0,
              SC.data(), ncf);
  for (;;) {
    double dmax = 0.0;
    for (int i = 1; i < m; ++i)
      for (int j = 0; j < i; ++j) {
        const double s = pipekang(i, j, ncf, na, atom, C, SC.data(), q.data(), acc);
        dmax = std::max(dmax, std::abs(s));
        // The threshold follows the largest sine met so far in this sweep, so the order of the
        // pairs matters: after 0.5 a pair with 0.08 is skipped, but before it the same pair could
        // be rotated.
        if (std::abs(s) <= 0.2 * dmax) continue;
        ++nrot;
        const double c = std::sqrt(1.0 - s * s);
        cblas_drot(ncf, C + std::size_t(i) * ncf, 1, C + std::size_t(j) * ncf, 1, c, s);
        cblas_drot(ncf, SC.data() + std::size_t(i) * ncf, 1, SC.data() + std::size_t(j) * ncf, 1, c,
                   s);
      }
    if (dmax <= kLocConv || nrot >= kLocMaxRot) break;
  }
}

// Returns false, with no matrix or record changed, when there is no valence orbital or the method
// is unknown. Otherwise the occupied columns of coef are replaced by the localised ones, and
// energies, centroids and second moments are stored. The dipole matrices must be defined
// beforehand for either method, since the centroids need them.
bool locorb(int nocc, std::string& method, int prin, double core, std::string_view coef,
            std::string_view fock, std::string_view diag) {
  // Changes the caller's string, which later appears in the printed heading.
  if (!method.empty() && method[0] == 'b') method[0] = 'B';
  if (!method.empty() && method[0] == 'p') method[0] = 'P';
  const std::string word = lower(pad(method, 4).substr(0, 4));
  const int ncf = getivalf(key::ncf), ncs = getivalf(key::ncs), na = getivalf(key::na);
  const int ibas = getivalf(key::ibas);
  const int* inx = pool_ints(getivalf(key::ictr), 12 * PoolWord(ncs)).data();
  const double* eps = matview(diag).data();
  // The number of energies below core serves as a column offset, so core orbitals must come first
  // in diag.
  int nfirst = 0;  // 0-based first valence orbital
  for (int k = 0; k < nocc; ++k) nfirst += eps[k] < core ? 1 : 0;
  if (nfirst >= nocc) return false;
  const int m = nocc - nfirst;
  // A single valence orbital needs no rotation, so the method word is not checked then and the
  // records are still written.
  if (m >= 2 && word != "boys" && word != "pipe") return false;

  // The early returns all lie above this mark, so it is matched by the relmark at the end.
  mmark();
  double* C = matview(coef).data();
  double* cval = C + std::size_t(nfirst) * ncf;
  const std::size_t ntri = std::size_t(ncf) * (ncf + 1) / 2;
  std::vector<double> work(ntri);
  int nrot = 0;
  if (m >= 2 && word == "boys") {
    locboys(ncf, m, cval, matview("dipx").data(), matview("dipy").data(), matview("dipz").data(),
            nrot);
  } else if (m >= 2) {
    scf_onel(0, 0, 0, work.data(), na, inx, ibas, ncs);
    const std::vector<int> atom = function_atoms(ncf, ncs, inx);
    locpipek(ncf, m, cval, work.data(), atom.data(), na, nrot);
  }

  // Energies, then the valence orbitals in ascending order of energy.
  std::vector<double> eloc(static_cast<std::size_t>(nocc)), scratch;
  // Localised orbitals are not eigenvectors of the Fock matrix, so their energies are the diagonal
  // elements of C'FC.
  expect_diag(ncf, nocc, matview(fock).data(), C, eloc.data(), scratch);
  // idx[i] is the old column of the orbital that ends up at i. Energies -0.5, -0.9, -0.7 give idx
  // 1, 2, 0.
  std::vector<int> idx(static_cast<std::size_t>(nocc));
  for (int k = 0; k < nocc; ++k) idx[std::size_t(k)] = k;
  // Passes repeat until one makes no exchange. The strict comparison leaves equal energies alone,
  // without which the loop would not end; core orbitals keep their places.
  for (bool swapped = true; swapped;) {
    swapped = false;
    for (int i = nfirst + 1; i < nocc; ++i)
      for (int j = nfirst; j < i; ++j)
        if (eloc[std::size_t(j)] > eloc[std::size_t(i)]) {
          std::swap(eloc[std::size_t(i)], eloc[std::size_t(j)]);
          std::swap(idx[std::size_t(i)], idx[std::size_t(j)]);
          swapped = true;
          break;
        }
  }
  // The columns are moved from a copy, as a direct move would overwrite some that are still
  // needed.
  std::vector<double> tmp(cval, cval + std::size_t(m) * ncf);
  for (int i = nfirst; i < nocc; ++i)
    std::copy_n(tmp.data() + std::size_t(idx[std::size_t(i)] - nfirst) * ncf, ncf,
                C + std::size_t(i) * ncf);

  const bool beta = rtrim(std::string(coef)) == "coefB";
  // Written after the sorting, so that the orbitals and energies on record are in the same order.
  // All ncf columns go out, including the virtuals.
  WRI(C, ncf * ncf, 4, 0, beta ? "loca_uhf" : "loca_rhf");
  WRI(eloc.data(), nocc, 4, 0, beta ? "eloc_uhf" : "eloc_rhf");

  // Centroids and second moments.
  std::vector<double> xyz(3 * std::size_t(nocc)), r2(static_cast<std::size_t>(nocc));
  // Computed from the sorted C, so the centroids match the energies row by row.
  const char* dip[3] = {"dipx", "dipy", "dipz"};
  for (int c = 0; c < 3; ++c)
    expect_diag(ncf, nocc, matview(dip[c]).data(), C, xyz.data() + std::size_t(c) * nocc, scratch);
  scf_onel(4, 0, 0, work.data(), na, inx, ibas, ncs);
  expect_diag(ncf, nocc, work.data(), C, r2.data(), scratch);
  static constexpr const char* kRec[3] = {"xcor_loc", "ycor_loc", "zcor_loc"};
  for (int c = 0; c < 3; ++c) WRI(xyz.data() + std::size_t(c) * nocc, nocc, 4, 0, kRec[c]);
  WRI(r2.data(), nocc, 4, 0, "rr_loc");

  const int iout = getivalf(key::iout);
  if (prin > 3) prtmosm(eloc.data(), coef, 0, nocc, iout);
  // Only the printed lengths are divided by this factor; the records above keep the units of the
  // integrals.
  const double angs = getrvalf(key::angs);
  io::write_line(iout, "");
  io::write_line(iout, " The " + method + " localized orbitals after " + std::to_string(nrot) +
                           " rotations:");
  io::write_line(iout, "");
  io::write_line(iout, std::string(6, ' ') + "  Energy (Eh)" + std::string(15, ' ') +
                           "Centroid (Ang)" + std::string(13, ' ') + "Radius (Ang)");
  io::write_line(iout, "");
  for (int k = 0; k < nocc; ++k) {
    const double x = xyz[std::size_t(k)], y = xyz[std::size_t(nocc + k)],
                 z = xyz[2 * std::size_t(nocc) + k];
    // Root of <r2> minus the squared centroid: r2 = 5 with a centroid at (0, 0, 2) gives 1. The
    // max keeps a slightly negative difference from round-off out of the root.
    const double spread = std::sqrt(std::max(0.0, r2[std::size_t(k)] - x * x - y * y - z * z));
    io::write_line(iout, fmt::I(k + 1, 6) + fmt::F(eloc[std::size_t(k)], 13, 7) +
                             fmt::F(x / angs, 13, 7) + fmt::F(y / angs, 13, 7) +
                             fmt::F(z / angs, 13, 7) + fmt::F(spread / angs, 13, 7));
  }
  relmark();
  return true;
}

// Writes no orbital file when locorb declines.
bool localise_set(int nocc, std::string& method, int prin, double core, std::string_view coef,
                  std::string_view fock, std::string_view diag, const std::string& name) {
  if (!locorb(nocc, method, prin, core, coef, fock, diag)) return false;
  const int ncf = getivalf(key::ncf);
  const std::span<double> canon = matview(diag);
  // A copy, so the matrix diag keeps its canonical energies.
  std::vector<double> eps(canon.begin(), canon.begin() + ncf);
  // The first nocc energies are replaced by those locorb has just recorded, so this must follow
  // it. The virtual orbitals keep their canonical values.
  REA(eps.data(), nocc, 4, rtrim(std::string(coef)) == "coefB" ? "eloc_uhf" : "eloc_rhf");
  WriteMOS(ncf, ncf, matview(coef).data(), eps.data(), true, int(name.size()), name, 1);
  return true;
}

// Call before locorb or localise_set, and pair with loc_dipoles_remove.
void loc_dipoles_define() {
  const int ncf = getivalf(key::ncf);
  static constexpr const char* kName[3] = {"dipx", "dipy", "dipz"};
  static constexpr const char* kRec[3] = {"aoX     ", "aoY     ", "aoZ     "};
  for (int c = 0; c < 3; ++c) {
    matdef(kName[c], 's', ncf, ncf);
    matread(kName[c], 1, kRec[c]);
  }
}

// The matrices are removed in the reverse order of their definition.
void loc_dipoles_remove() {
  for (const char* n : {"dipz", "dipy", "dipx"}) matrem(n);
}

}  // namespace xal
