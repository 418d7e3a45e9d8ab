// Tape records, single elements and traces of the matrix store.
#include <cblas.h>

#include "framework/fatal.h"
#include "jobfiles/matstore.h"
#include "jobfiles/matstore_table.h"
#include "jobfiles/tapes.h"

namespace xal {

using namespace matstore;

namespace {

// Storage position (1-based) of element (i, j), and whether the stored
// value is the element's negation; stops under `routine` outside the matrix.
std::int64_t element_position(const Entry& e, int i, int j, bool& negate,
                              std::string_view routine) {
  negate = false;
  // Vectors, diagonal matrices and codes outside 1 to 6 are addressed by i alone; their j is not
  // tested.
  const bool linear = e.shape == kV || e.shape == kD || e.shape < 1 || e.shape > 6;
  bool inside = i >= 1 && i <= e.rows && (linear || (j >= 1 && j <= e.cols));
  std::int64_t pos = 0;
  if (inside) {
    const std::int64_t i64 = i, j64 = j;
    switch (e.shape) {
      case kQ:
      // Full matrices lie column by column: with 3 rows, (2,3) is word (3-1)*3+2 = 8.
      case kR: pos = (j64 - 1) * e.rows + i64; break;
      case kS:
      case kA:
        if (i >= j) {
          // One triangle is stored, row by row: (3,2) is word 3*2/2+2 = 5. The branch below sends
          // (2,3) to the same word, negated for kA.
          pos = i64 * (i64 - 1) / 2 + j64;
        } else {
          pos = j64 * (j64 - 1) / 2 + i64;
          negate = e.shape == kA;
        }
        break;
      default: pos = i; break;
    }
    inside = pos <= e.length;
  }
  if (!inside) fatalerr(1, routine, "element outside the matrix " + name_text(e.name), i, j);
  return pos;
}

}  // namespace

void matread(std::string_view name, int tape, std::string_view record) {
  const Entry& e = entry(matchec(name));
  REA(data(e), length32(e, "matread"), tape, record);
}

void matwrite(std::string_view name, int tape, int code, std::string_view record) {
  const Entry& e = entry(matchec(name));
  WRI(data(e), length32(e, "matwrite"), tape, code, record);
}

void matgetel(std::string_view name, int i, int j, double& value) {
  const Entry& e = entry(matchec(name));
  bool neg = false;
  const std::int64_t pos = element_position(e, i, j, neg, "matgetel");
  value = data(e)[pos - 1];
  if (neg) value = -value;
}

void matputel(std::string_view name, int i, int j, double value) {
  const Entry& e = entry(matchec(name));
  bool neg = false;
  const std::int64_t pos = element_position(e, i, j, neg, "matputel");
  // Writing (i,j) of a kS or kA matrix also sets (j,i), since both share one word. For kA with i <
  // j the negated value is stored, so that matgetel gives back what was put in.
  data(e)[pos - 1] = neg ? -value : value;
}

void matprodtr(std::string_view an, std::string_view bn, double& result) {
  // Copies, not references: the swap below would otherwise exchange the entries in the table
  // itself.
  Entry a = entry(matchec(an));
  Entry b = entry(matchec(bn));
  if (a.rows != b.rows || a.cols != b.cols)
    fatalerr(1, "matprodtr", "multiplication is impossible or matrix is not symmetrical", a.rows,
             b.rows);
  std::string_view bname = bn;
  // Afterwards a full matrix stands first, a diagonal one second, and kS before kA, so fewer
  // pairings remain below. The name moves along because matcopy takes names.
  if (b.shape == kQ || b.shape == kR || a.shape == kD || (a.shape == kA && b.shape == kS)) {
    std::swap(a, b);
    bname = an;
  }
  result = 0.0;
  const int n = a.rows;
  if (a.shape == kV)
    fatalerr(2, "matprodtr", "scalar product with a vector is not formed", a.rows, b.rows);
  const double* x = data(a);
  if (a.shape == kQ || a.shape == kR) {
    constexpr std::string_view kTmp = "XW7862&z";
    if (b.shape == kD) {
      const double* d = data(b);
      for (int k = 1; k <= n; ++k) result += x[(k - 1) + std::size_t(k - 1) * n] * d[k - 1];
      return;
    }
    const bool tmp = b.shape == kS || b.shape == kA;
    if (tmp) {
      // A packed partner holds one triangle only, so it is first expanded to a full n x n matrix
      // that matches x word for word.
      matdef(kTmp, 'q', n, n);
      matcopy(bname, kTmp);
    }
    const double* y = data(tmp ? entry(matchec(kTmp)) : b);
    result = cblas_ddot(a.rows * a.cols, x, 1, y, 1);
    if (tmp) matrem(kTmp);
    return;
  }
  if (a.shape == kS || a.shape == kA) {
    const double* y = data(b);
    if (b.shape == kS || b.shape == kA) {
      // The products at (i,j) and (j,i) cancel, so the result stays 0. The swap has ruled out the
      // reverse order.
      if (a.shape == kS && b.shape == kA) return;
      const int nt = n * (n + 1) / 2;
      double s = 0.0, dg = 0.0;
      for (int p = 0; p < nt; ++p) s += x[p] * y[p];
      for (int k = 1; k <= n; ++k) dg += x[k * (k + 1) / 2 - 1] * y[k * (k + 1) / 2 - 1];
      // An off-diagonal product is stored once but counts twice, a diagonal one counts once. For
      // packed 1, 2, 3 with itself s = 14 and dg = 10, giving 18 = 1 + 4 + 4 + 9. For two kA
      // matrices the signs cancel within each product.
      result = 2.0 * s - dg;
    } else if (b.shape == kD) {
      for (int k = 1; k <= n; ++k) result += x[k * (k + 1) / 2 - 1] * y[k - 1];
    } else {
      fatalerr(2, "matprodtr", "scalar product with a vector is not formed", a.rows, b.rows);
    }
    return;
  }
  // Both diagonal.
  const double* y = data(b);
  if (b.shape == kV)
    fatalerr(2, "matprodtr", "scalar product with a vector is not formed", a.rows, b.rows);
  for (int k = 0; k < n; ++k) result += x[k] * y[k];
}

void mattrace(std::string_view name, double& result) {
  const Entry& e = entry(matchec(name));
  if (e.rows != e.cols) fatalerr(1, "mattrace", "matrix is not symmetrical", e.rows, e.cols);
  shtrace(data(e), e.rows, e.shape, result);
}

void shtrace(const double* x, int n, int shape, double& result) {
  result = 0.0;
  if (shape == kD) {
    for (int k = 0; k < n; ++k) result += x[k];
  } else if (shape == kS || shape == kA) {
    for (int k = 1; k <= n; ++k) result += x[k * (k + 1) / 2 - 1];
  } else {
    // In full storage with n = 3 the diagonal is words 0, 4 and 8. Shapes other than kD, kS and kA
    // end here.
    for (int k = 0; k < n; ++k) result += x[std::size_t(k) * (n + 1)];
  }
}

}  // namespace xal
