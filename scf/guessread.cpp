// The orbitals of an earlier job, checked before a read guess uses them.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "basis/basis.h"
#include "framework/fortfmt.h"
#include "framework/mxm.h"
#include "framework/textutil.h"
#include "framework/units.h"
#include "integrals/onel/symovl.h"
#include "scf/guessint.h"
#include "scf/mosfile.h"
#include "scf/scfguess.h"

namespace xal {

namespace {

std::size_t sz(long long n) { return std::size_t(n > 0 ? n : 0); }

// Largest |C'SC - 1| over the first m columns of C (n x m), S (n x n).
double orthonormality_error(int n, int m, const double* S, const double* C) {
  std::vector<double> SC(sz(n) * sz(m)), M(sz(m) * sz(m));
  mxmspc(S, 1, n, C, 1, n, SC.data(), 1, n, n, n, m);
  mxmspc(C, n, 1, SC.data(), 1, n, M.data(), 1, m, m, n, m);
  double worst = 0.0;
  for (int j = 0; j < m; ++j)
    for (int i = 0; i < m; ++i)
      worst = std::max(worst, std::abs(M[sz(i) + sz(m) * sz(j)] - (i == j ? 1.0 : 0.0)));
  return worst;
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

}  // namespace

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

  // The overlap of the basis in the order the earlier SCF used (shells in
  // the standard order), as the read guess forms it.
  std::vector<double> basdat(13 * sz(s.nprim)), S(sz(N) * sz(N)), work(sz(kOvlWork));
  std::vector<int> inx, core, map(sz(N)), iw1(sz(s.ncs)), iw2(12 * sz(s.ncs));
  const GuessMoleculeView view{mol.n, mol.labels, mol.xyz.data()};
  read_basis(basis, s, view, basdat.data(), inx, core);
  basnorm(s.ncs, inx.data(), basdat.data());
  reorder(s.ncs, inx.data(), map.data(), iw1.data(), iw2.data(), mol.iz.data());
  ovl2bas(0, mol.n, S.data(), inx.data(), inx.data(), 0, 0, basdat.data(), basdat.data(), nullptr,
          nullptr, s.ncs, s.ncs, N, N, work.data());

  auto orthonormal = [&](const std::string& file) {
    const double err = orthonormality_error(N, filled_columns(C.data(), N, nmo), S.data(), C.data());
    if (err <= kReadOrthoTol) return true;
    e.status = MosRead::Damaged;
    e.why = "the orbitals of " + file + " are not orthonormal in the basis of " + basis +
            ": C'SC differs from 1 by up to " + trim(fmt::E(err, 10, 3));
    return false;
  };
  if (!orthonormal(mos)) return e;
  // Beta orbitals of their own, when the file reads.
  kind = 1;
  if (!mob.empty() && read_mos_file(N, C.data(), nullptr, false, mob, kind, nmo) == MosRead::Ok)
    orthonormal(mob);
  return e;
}

}  // namespace xal
