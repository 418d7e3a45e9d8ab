// Diagonalisation and similarity transform of the matrix store.
#include "framework/fatal.h"
#include "framework/linalg.h"
#include "jobfiles/matstore.h"
#include "jobfiles/matstore_table.h"

namespace xal {

using namespace matstore;

void matdiag(std::string_view an, std::string_view en, std::string_view vn) {
  const Entry a = entry(matchec(an));
  const Entry e = entry(matchec(en));
  const Entry v = entry(matchec(vn));
  if (a.shape != kS && a.shape != kQ)
    fatalerr(4, "matdiag", "this can diagonalize only a symmetric matrix", a.shape, a.rows);
  if (v.shape != kQ) fatalerr(5, "matdiag", "eigenvector matrix must be quadratic", v.shape, v.rows);
  if (e.shape != kD) fatalerr(6, "matdiag", "eigenvalue matrix must be diagonal", e.shape, e.rows);
  if (a.rows != e.rows || a.rows != v.rows)
    fatalerr(7, "matdiag", "dimension mismatch", a.rows, e.rows);
  const int n = a.rows;
  constexpr std::string_view kTmp = "MX97sqWH";
  const bool tmp = a.shape == kS;
  // The solver gets a full square by columns, so a packed s is first unfolded into a temporary
  // with both triangles filled; a q is handed over where it lies.
  if (tmp) {
    matdef(kTmp, 'q', n, n);
    matcopy(an, kTmp);
  }
  const double* w = data(tmp ? entry(matchec(kTmp)) : a);
  eigql(n, n, w, data(e), data(v));
  if (tmp) matrem(kTmp);
}

void matsimtr(std::string_view an, std::string_view un, std::string_view rn) {
  const Entry a = entry(matchec(an));
  if (a.rows != a.cols)
    fatalerr(1, "matsimtr", "only a square (or symmetric) matrix may be transformed", 0, 0);
  const int n = a.rows;
  const Entry u = entry(matchec(un));
  const int m = u.cols;
  constexpr std::string_view kTmp = "XYZqg975";
  // Holds U^T A, which is m x n. With A 10 x 10 and U 10 x 4 it is 4 x 10, and the second product
  // gives a 4 x 4 result.
  matdef(kTmp, 'r', m, n);
  matmmul2(un, an, kTmp, 't', 'n', 'n');
  // A is no longer read here, which is why R may name A: the first product has already taken
  // everything needed from it.
  matmmul2(kTmp, un, rn, 'n', 'n', 'n');
  matrem(kTmp);
}

}  // namespace xal
