// The orbitals of an earlier job: checked before a read guess uses them,
// and made orthonormal at the present geometry.
#include <cblas.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "basis/basis.h"
#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/linalg_lapack.h"
#include "framework/textutil.h"
#include "integrals/onel/symovl.h"
#include "jobfiles/mosfile.h"
#include "scf/guessint.h"
#include "scf/scfguess.h"

namespace xal {

namespace {

// Negative sizes become 0, and products of such sizes are formed in size_t, where N x N does not
// overflow an int.
std::size_t sz(long long n) { return std::size_t(n > 0 ? n : 0); }

// M := C'SC for the first m columns of C (n x m), S (n x n) symmetric.
void metric_of(int n, int m, const double* S, const double* C, std::vector<double>& M) {
  // SC is formed first and then C'(SC), which avoids an n x n product. Only the upper triangle of
  // S is used.
  std::vector<double> SC(sz(n) * sz(m));
  M.assign(sz(m) * sz(m), 0.0);
  cblas_dsymm(CblasColMajor, CblasLeft, CblasUpper, n, m, 1.0, S, n, C, n, 0.0, SC.data(), n);
  cblas_dgemm(CblasColMajor, CblasTrans, CblasNoTrans, m, m, n, 1.0, C, n, SC.data(), n, 0.0,
              M.data(), m);
}

// One pass C := C R^-1 with C'SC = R'R (R upper triangular); see
// orthonormalise_in_order for what a failed pass returns.
InOrder cholesky_pass(int n, int m, const double* S, double* C) {
  // Success is column 0; a failure gives the 1-based column. C is written only by the last step,
  // so a failed pass leaves it as it was.
  std::vector<double> M;
  metric_of(n, m, S, C, M);
  // This test comes before the factorisation, which would spread a NaN or an infinity into later
  // columns. The upper triangle is enough because M is symmetric and dpotrf is called with "U".
  for (int j = 0; j < m; ++j)
    for (int i = 0; i <= j; ++i)
      if (!std::isfinite(M[sz(i) + sz(m) * sz(j)])) return {j + 1, false};
  // The diagonal is saved because dpotrf overwrites M with R.
  std::vector<double> diag(sz(m));
  for (int j = 0; j < m; ++j) diag[sz(j)] = M[sz(j) * (sz(m) + 1)];
  int info = 0;
  dpotrf_("U", &m, M.data(), &m, &info, 1);
  // A positive info is the order of the first leading block that is not positive definite, hence
  // the column that depends on those before it.
  if (info > 0) return {info, true};
  // R(j,j)^2 is the S-norm squared of the part of column j orthogonal to those before it.
  for (int j = 0; j < m; ++j) {
    const double r = M[sz(j) * (sz(m) + 1)];
    // Two normalised columns with overlap 0.8 leave r*r = 1 - 0.64 = 0.36 of the second one. The
    // negated comparison also catches a NaN.
    if (!(r * r > kReadDependTol * diag[sz(j)])) return {j + 1, true};
  }
  // Solves for C R^-1 in place. As R is upper triangular, column j mixes only with columns before
  // it, so the first k orbitals still span the same space and the occupied space is kept.
  cblas_dtrsm(CblasColMajor, CblasRight, CblasUpper, CblasNoTrans, CblasNonUnit, n, m, 1.0,
              M.data(), m, C, n);
  return {};
}

std::string reason_of(MosRead r, const std::string& mos, const std::string& basis, int ncf) {
  switch (r) {
    case MosRead::Ok: return {};
    case MosRead::Missing: return mos + " is not a readable file";
    case MosRead::OtherKind: return mos + " holds no orbitals";
    case MosRead::TooMany:
      return mos + " holds more orbitals than the " + std::to_string(ncf) + " functions of " + basis;
    case MosRead::Damaged:
      return "the records of " + mos + " do not fit the " + std::to_string(ncf) + " functions of " +
             basis;
    case MosRead::NonFinite: return "a coefficient in " + mos + " is not a finite number";
  }
  return {};
}

// The column is already 1-based and is printed as it stands.
std::string fault_reason(InOrder f, const std::string& file, const std::string& basis) {
  return "orbital " + std::to_string(f.column) + " of " + file +
         (f.finite_norm ? " depends on the orbitals before it" : " has a norm too large for a number") +
         " in the basis of " + basis;
}

}  // namespace

// Largest absolute element of C'SC - 1, and 0 when m is 0. One column of S-norm squared 1.02 gives
// 0.02.
double orthonormality_error(int n, int m, const double* S, const double* C) {
  std::vector<double> M;
  metric_of(n, m, S, C, M);
  double worst = 0.0;
  for (int j = 0; j < m; ++j)
    for (int i = 0; i < m; ++i)
      worst = std::max(worst, std::abs(M[sz(i) + sz(m) * sz(j)] - (i == j ? 1.0 : 0.0)));
  return worst;
}

// Both passes work on the copy W, so C keeps its input values when either of them fails. Without
// columns there is nothing to do, and that counts as success.
InOrder orthonormalise_in_order(int n, int m, const double* S, double* C) {
  if (m < 1) return {};
  // The second pass removes what round-off left after the first.
  std::vector<double> W(C, C + sz(n) * sz(m));
  for (int pass = 0; pass < 2; ++pass)
    if (const InOrder f = cholesky_pass(n, m, S, W.data()); f.column != 0) return f;
  std::copy(W.begin(), W.end(), C);
  return {};
}

// The basis file supplies the functions and mol the positions, so the overlap belongs to the
// present geometry. The shells are normalised and reordered before the integrals, so that the rows
// of S follow the order reorder sets.
std::vector<double> earlier_basis_overlap(const std::string& basis, const GuessMolecule& mol) {
  GuessSizes s;
  read_basis_counts(basis, s);
  const int N = s.ncf;
  std::vector<double> basdat(13 * sz(s.nprim)), S(sz(N) * sz(N)), work(sz(kOvlWork));
  std::vector<int> inx, core, map(sz(N)), iw1(sz(s.ncs)), iw2(12 * sz(s.ncs));
  const GuessMoleculeView view{mol.n, mol.labels, mol.xyz.data()};
  read_basis(basis, s, view, basdat.data(), inx, core);
  basnorm(s.ncs, inx.data(), basdat.data());
  reorder(s.ncs, inx.data(), map.data(), iw1.data(), iw2.data(), mol.iz.data());
  ovl2bas(0, mol.n, S.data(), inx.data(), inx.data(), 0, 0, basdat.data(), basdat.data(), nullptr,
          nullptr, s.ncs, s.ncs, N, N, work.data());
  return S;
}

// A trial run that writes nothing: it reads the files and orthonormalises in its own array. The
// text in why explains a refusal and is empty when the orbitals can be used.
EarlierOrbitals earlier_orbitals_check(const std::string& mos, const std::string& mob,
                                       const std::string& basis, const GuessMolecule& mol) {
  EarlierOrbitals e;
  GuessSizes s;
  read_basis_counts(basis, s);
  const int N = s.ncf;
  std::vector<double> C(sz(N) * sz(N));
  int kind = 1, nmo = 0;
  e.status = read_mos_file(N, C.data(), nullptr, false, mos, kind, nmo);
  e.why = reason_of(e.status, mos, basis, N);
  if (e.status != MosRead::Ok) return e;

  // Orbitals that cannot be made orthonormal here are refused.
  const std::vector<double> S = earlier_basis_overlap(basis, mol);
  // C is overwritten here, which does no harm because each file is read into it afresh.
  auto independent = [&](const std::string& file) {
    const InOrder f = orthonormalise_in_order(N, filled_columns(C.data(), N, nmo), S.data(), C.data());
    if (f.column == 0) return true;
    e.status = MosRead::Damaged;
    e.why = fault_reason(f, file, basis);
    return false;
  };
  if (!independent(mos)) return e;
  // Beta orbitals of their own, when the file reads.
  kind = 1;
  // A beta file that does not read is not a reason to refuse, since guessmo then copies the alpha
  // orbitals. One that reads but has dependent columns is refused.
  if (!mob.empty() && read_mos_file(N, C.data(), nullptr, false, mob, kind, nmo) == MosRead::Ok)
    independent(mob);
  return e;
}

void orthonormalise_read(const std::string& file, const std::string& basis, int N,
                         const double* S, int nocc, double* C) {
  const int m = filled_columns(C, N, N);
  // Measured before the orthonormalisation, which would erase the deviation, and over the occupied
  // columns only, as far as the file filled them.
  const double deviation = orthonormality_error(N, std::min(nocc, m), S, C);
  if (const InOrder f = orthonormalise_in_order(N, m, S, C); f.column != 0)
    fatalerr(15, kGuessModule, "GUESS=READ: " + fault_reason(f, file, basis));
  // A large deviation is reported but does not stop the job, as the orbitals are orthonormal by
  // now.
  if (deviation > kReadMovedBound)
    warnmsg("**WARNING** in GUESS module",
            "  The occupied orbitals of " + file + " are far from orthonormal in the basis of " +
                basis + " (C'SC differs from 1 by up to " + trim(fmt::E(deviation, 10, 3)) +
                ", more than a moved geometry gives): orthonormalised in orbital order");
}

}  // namespace xal
